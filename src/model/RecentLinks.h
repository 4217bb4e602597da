// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>

// The last links routed, newest first, kept in memory only.
class RecentLinks final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype kLimit = 10;

    struct Entry {
        // The text the browser was given, and what is opened again.
        QString link;
        // The link the user meant (behind any redirect wrapper), for showing.
        QString meant;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    explicit RecentLinks(QObject* parent = nullptr) : QObject(parent) {}

    const QList<Entry>& entries() const { return m_entries; }
    // Puts the link first; one routed again moves up instead of standing twice.
    void add(const QString& link, const QString& meant);
    void clear();

Q_SIGNALS:
    void changed();

private:
    QList<Entry> m_entries;
};
