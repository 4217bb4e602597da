// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSizeLimit.h"

// Lowers only the soft limit and keeps the hard one, so that the destructor can raise it again;
// the limit is restored before the old SIGXFSZ action.
FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &m_previousAction);
    getrlimit(RLIMIT_FSIZE, &m_previous);
    const rlimit limited{bytes, m_previous.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_previous);
    sigaction(SIGXFSZ, &m_previousAction, nullptr);
}
