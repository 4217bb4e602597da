// SPDX-License-Identifier: GPL-3.0-or-later
/* corvane_stamp_browser DIR [ARG...] URL: the browser of the link latency benchmark.
 *
 * It records when it started and exits at once, so a run measures the way to the browser and
 * not a browser's own start. The record is the file DIR/NAME, NAME being the last path segment
 * of its last argument (the URL the harness made up for the run), holding one line
 * "MONOTONIC_NS PID": the CLOCK_MONOTONIC time at the start of main(), which the harness shares,
 * and this process's ID (the harness reaps it when it was handed the orphan). The file is
 * written under a temporary name and renamed, so a reader never sees half of it.
 *
 * Plain C and libc only: its own start costs what a process start costs. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (argc < 3)
        return 2;
    const char* url = argv[argc - 1];
    const char* name = strrchr(url, '/');
    name = name != NULL ? name + 1 : url;
    if (name[0] == '\0' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || strlen(name) > 128)
        return 2;

    char path[4096];
    char temporary[4096];
    if (snprintf(path, sizeof path, "%s/%s", argv[1], name) >= (int)sizeof path ||
        snprintf(temporary, sizeof temporary, "%s/.%s.part", argv[1], name) >=
            (int)sizeof temporary)
        return 2;
    char line[64];
    const int length = snprintf(line, sizeof line, "%lld %ld\n",
                                (long long)now.tv_sec * 1000000000LL + now.tv_nsec, (long)getpid());
    const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return 1;
    const int written = (int)write(fd, line, (size_t)length);
    close(fd);
    if (written != length || rename(temporary, path) != 0)
        return 1;
    return 0;
}
