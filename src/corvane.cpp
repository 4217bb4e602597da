// SPDX-License-Identifier: GPL-3.0-or-later
// corvane: what a desktop runs for every clicked link (its entry's Exec is "corvane -- %U").
//
// It hands the links to the running instance over the session bus (D-Bus activation starts one
// when none runs) and exits at once. It links no Qt: a link costs a process start and one bus
// round trip. Everything else (the command line, the settings window, the instance itself, and
// routing the links here when no instance answers) is corvane-app, which this program becomes.
#include "intake/LinkForwarder.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// corvane-app beside this program (a build tree), else where it is installed relative to this
// program's folder (CORVANE_APP_FROM_BINDIR), so that an installed tree works wherever it lies.
// Without /proc, the place the build was configured to install it.
std::string application()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return CORVANE_APP_PATH;
    std::string folder(self, std::size_t(length));
    folder.resize(folder.rfind('/') + 1);
    const std::string beside = folder + "corvane-app";
    if (::access(beside.c_str(), X_OK) == 0)
        return beside;
    return folder + CORVANE_APP_FROM_BINDIR;
}

// Becomes corvane-app with `arguments`.
int become(const std::vector<std::string>& arguments)
{
    const std::string program = application();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    std::fprintf(stderr, "corvane: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);

    // "corvane --" is what a menu runs: the entry's Exec with no link.
    if (arguments.empty() || arguments == std::vector<std::string>{"--"}) {
        // Shows the running instance's window, or starts one that shows it.
        if (LinkForwarder::activate(LinkForwarder::fromEnvironment({})) ==
            LinkForwarder::Delivery::Delivered)
            return 0;
        return become({});
    }
    if (arguments.front() != "--")
        return become(arguments);

    std::vector<std::string> uris(arguments.begin() + 1, arguments.end());
    std::vector<std::string> left;
    const LinkForwarder::Delivery delivery =
        LinkForwarder::open(LinkForwarder::fromEnvironment(uris), LinkForwarder::kTimeoutMs, &left);
    switch (delivery) {
    case LinkForwarder::Delivery::Delivered:
        return 0;
    case LinkForwarder::Delivery::Refused:
        std::fprintf(stderr, "corvane: the running instance refused the links\n");
        return 1;
    case LinkForwarder::Delivery::NoBus:
    case LinkForwarder::Delivery::Unreachable:
    case LinkForwarder::Delivery::NoInstance:
    case LinkForwarder::Delivery::NoAnswer:
        break;
    }
    // No instance took them: route them in this process.
    if (left.empty())
        return 0;
    std::vector<std::string> routeHere{"--route-here", "--"};
    if (delivery == LinkForwarder::Delivery::Unreachable)
        routeHere.insert(routeHere.begin() + 1, "--without-bus");
    routeHere.insert(routeHere.end(), left.begin(), left.end());
    return become(routeHere);
}
