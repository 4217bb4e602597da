// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, no file this process (or a child it starts) writes can grow past `bytes`: a
// write beyond fails with EFBIG, as one onto a full disk fails with ENOSPC, and root is held to
// it too. SIGXFSZ is ignored meanwhile, so that the write fails rather than the process.
class FileSizeLimit final {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    struct sigaction m_previousAction {};
};
