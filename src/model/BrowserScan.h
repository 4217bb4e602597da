// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Browser.h"
#include "workspace/BrowserProfile.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class Workspace;

// What the workspace says about web browsers at one moment: the installed ones (Corvane left
// out, one per application ID, sorted by name) and their profiles, whether Corvane is the
// system's default, and which application the system's default is. The Store publishes it; it
// may be made on any thread the workspace answers on, so the slow questions never hold up the
// main thread.
struct BrowserScan {
    QList<Browser> browsers;
    // Each browser's profiles by its ID (Workspace::profiles); a browser without any is left out.
    QHash<QString, QList<BrowserProfile>> profiles;
    bool isDefaultBrowser = false;
    std::optional<QString> systemDefaultId;

    // The probe used to ask which applications handle web links; it is never opened.
    static QUrl probeUrl();
    static BrowserScan of(const Workspace& workspace);
};
