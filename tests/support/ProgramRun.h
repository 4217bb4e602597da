// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A program run to its end, for end-to-end tests:
//     const ProgramRun made = ProgramRun::of(corvane, {u"make-default"_s}, xdg.environment());
//     QCOMPARE(made.status, 0);
struct ProgramRun {
    // The exit status; -1 when the program did not start or did not end within a minute.
    int status = -1;
    QString out;
    QString err;

    static ProgramRun of(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment);
};
