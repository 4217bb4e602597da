// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "update/UpdateCheckResult.h"

#include <QDialog>
#include <QUrl>

// The small window that shows the outcome of an update check: a newer release with its notes and
// a button that opens its release page, that Corvane is up to date, or why the check failed.
// All texts are shown as plain text.
class UpdateDialog final : public QDialog {
    Q_OBJECT

public:
    explicit UpdateDialog(const UpdateCheckResult& result, QWidget* parent = nullptr);

    // The first line of the dialog: "Corvane X is available", "Corvane is up to date" or
    // "Could not check for updates".
    static QString title(const UpdateCheckResult& result);
    // The sentence under it.
    static QString message(const UpdateCheckResult& result);

Q_SIGNALS:
    // The user asked to open the release page.
    void releasePageRequested(const QUrl& page);
};
