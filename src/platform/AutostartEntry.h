// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "workspace/Result.h"

#include <QByteArray>
#include <QString>

// The XDG autostart entry that starts Corvane with the session,
// $XDG_CONFIG_HOME/autostart/org.corvane.Corvane.desktop: the instance in the background,
// without its window (`corvane-app --gapplication-service`), so that its tray icon is there from
// the start. Its TryExec names the program, so a session skips an entry whose program is gone.
class AutostartEntry final {
public:
    // The entry that starts `program` (corvane-app, an absolute path).
    explicit AutostartEntry(QString program);

    // Where the entry lives: the XDG config home as the session reads it now.
    static QString path();
    // Whether the session starts Corvane: the entry exists, reads, and is neither Hidden nor
    // turned off (X-GNOME-Autostart-enabled=false).
    bool isEnabled() const;
    // Writes the entry (in place of one there) or removes it; says why when it could not.
    Result<> setEnabled(bool enabled) const;

    // The entry's text for `program`: its Exec quoted as the desktop entry format asks when the
    // path is not plain.
    static QByteArray text(const QString& program);

private:
    QString m_program;
};
