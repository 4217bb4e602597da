// SPDX-License-Identifier: GPL-3.0-or-later
#include "StderrCapture.h"

#include <cstdio>
#include <unistd.h>

// Points the standard error descriptor at a temporary file and back again, flushing stderr before
// each switch so that buffered text lands on the right side.
StderrCapture::StderrCapture()
{
    if (!m_file.open())
        return;
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(m_file.handle(), STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
}

QByteArray StderrCapture::text()
{
    std::fflush(stderr);
    // Both descriptors share one file position; reading to the end puts it back where later writes
    // must continue.
    m_file.seek(0);
    return m_file.readAll();
}
