// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <unistd.h>

#include <utility>

// The claim on a link that another process may open instead of this one: a file, and whichever
// process removes it opens the link (removing a file succeeds for one caller only). No claim, the
// default, is a link that is the caller's in any case.
class LaunchClaim final {
public:
    LaunchClaim() = default;
    // The claim whose file is at `path`, an absolute path in the file system's encoding.
    explicit LaunchClaim(QByteArray path) : m_path(std::move(path)) {}

    bool isNone() const { return m_path.isEmpty(); }
    // The file's path; empty for no claim. Read where no allocation may happen (a forked child).
    const QByteArray& path() const { return m_path; }
    // Takes the claim here and now: true when this call removed the file, or for no claim.
    bool take() const { return isNone() || ::unlink(m_path.constData()) == 0; }

private:
    QByteArray m_path;
};
