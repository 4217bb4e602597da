// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// What a workspace read of the process that asked to open a link, and of the processes above it,
// at the moment it asked: enough to name the application later, after the processes may have
// gone. Workspaces that need more than the process ID derive from it.
struct SourceEvidence {
    explicit SourceEvidence(qint64 processId) : pid(processId) {}
    virtual ~SourceEvidence() = default;

    qint64 pid = 0;
};
