// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/AppRule.h"
#include "model/SiteRule.h"
#include "workspace/Result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>

#include <utility>

#include <optional>

// What the settings file held when it was read.
struct StoredSettings {
    std::optional<QString> defaultBrowserId;
    // The default browser's profile; empty for none.
    QString defaultBrowserProfile;
    // Nothing when the list is absent or could not be read. A list that reads in part holds the
    // rules that read, and the others are counted by reason in its leftOut list.
    std::optional<QList<AppRule>> appRules;
    std::optional<QList<SiteRule>> siteRules;
    QList<JsonList::LeftOut> appRulesLeftOut;
    QList<JsonList::LeftOut> siteRulesLeftOut;
    // The values the file holds of the other keys read() was asked for.
    QVariantHash others;
    // Something in the file could not be read: a key of the wrong type, a list that does not
    // decode, a rule left out of one, a default browser past the bounds of one (RuleLimits), a
    // line the settings reader swallowed or a key that stands twice.
    bool damaged = false;

    // One line for the system log for each reason rules of a list were left out, naming the first
    // such rule and counting the others.
    QStringList leftOutReport() const;
};

// Corvane's settings file (corvane.conf, in QSettings' INI form). Reading never writes. Writing
// changes only the keys it is given, in the file as it is at that moment; it is an atomic
// replacement of the file (the old or the new one, never a truncated one), and a write that did
// not reach the disk is reported. Before the first write over a file that holds anything that
// could not be read, a copy of it is kept beside it (corvane.conf.unreadable-DATE) and logged; a
// text the settings library cannot read as a whole is then replaced by a fresh file of what could
// be read of it, and a rule list that reads in part is written with the rules that read.
//
// Edits of the Store are read-modify-writes under lock() (a lock file beside the settings), so
// programs writing at the same time never lose each other's edits.
class SettingsFile final {
public:
    static constexpr auto kDefaultBrowserKey = "defaultBrowserID";
    static constexpr auto kDefaultBrowserProfileKey = "defaultBrowserProfile";
    static constexpr auto kAppRulesKey = "appRules";
    static constexpr auto kSiteRulesKey = "siteRules";

    explicit SettingsFile(QString path);

    const QString& path() const { return m_path; }

    // With the values of `otherKeys` too, read from the same text.
    StoredSettings read(const QStringList& otherKeys = {}) const;
    // The values of `keys` as the file holds them now, read through a private copy as read()
    // reads; a key the file does not hold is left out.
    QVariantHash values(const QStringList& keys) const;

    // Held while it lives (an flock(2) on corvane.conf.edit-lock, which the system releases when
    // its program ends however it ends); nothing when the lock could not be had (the folder
    // cannot be written, or another writer held it too long).
    class Lock final {
    public:
        explicit Lock(int descriptor) : m_descriptor(descriptor) {}
        Lock(Lock&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
        Lock& operator=(Lock&&) = delete;
        ~Lock();

    private:
        int m_descriptor;
    };
    Result<Lock> lock() const;

    // One key's new value; nothing removes the key.
    struct Value {
        QString key;
        std::optional<QVariant> value;
    };
    Result<> write(const QList<Value>& values) const;

private:
    // `text` is what the file holds now. Whether a copy holds it now.
    bool keepUnreadableCopy(const QByteArray& text) const;

    QString m_path;
};
