// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUrl>

// One installed web browser that can receive links. Built only by Store::refresh() from the
// workspace's list of applications able to open web links; never persisted.
class Browser final {
public:
    Browser(QString id, QString name, QUrl desktopEntry);

    // The browser's application ID; rules and the default browser refer to it by this value.
    const QString& id() const { return m_id; }
    // The name shown to the user.
    const QString& name() const { return m_name; }
    // The location of the browser's desktop entry; links are opened with it.
    const QUrl& desktopEntry() const { return m_desktopEntry; }

    friend bool operator==(const Browser&, const Browser&) = default;

private:
    QString m_id;
    QString m_name;
    QUrl m_desktopEntry;
};

size_t qHash(const Browser& browser, size_t seed = 0) noexcept;
