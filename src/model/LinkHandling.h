// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/LinkOptions.h"
#include "model/LinkRoute.h"
#include "model/RecentLinks.h"
#include "workspace/Result.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantHash>

#include <functional>
#include <optional>

class SettingsFile;

// The link options, the recent links, the hand-off of a link whose browser the user is to choose
// (to whoever shows the choice, which keeps the links waiting for it), and which rules that could
// not apply have been logged.
// The options live in the settings file beside the rules; a change is a read-modify-write of
// their keys alone under the file's lock, saved at once.
class LinkHandling final : public QObject {
    Q_OBJECT

public:
    // The options' names on the command line, in LinkOptions' order.
    static QStringList optionNames();
    // The values the option `name` takes: "on" and "off" for a switch, the key's names
    // ("none", "shift", "ctrl", "alt") for ask-key; none for an unknown name.
    static QStringList optionValues(const QString& name);

    // The keys of the options in the settings file.
    static QStringList settingsKeys();

    // The options of `file`, which must outlive this, once takeIn() gave them; their defaults
    // until then.
    explicit LinkHandling(const SettingsFile& file, QObject* parent = nullptr);

    const LinkOptions& options() const { return m_options; }
    Result<> setOptions(const LinkOptions& options);
    // The value of the option called `name` (see optionNames()); nothing for an unknown name.
    std::optional<QString> option(const QString& name) const;
    // Sets it to `value`, one of optionValues(name); the first form sets a switch.
    Result<> setOption(const QString& name, bool on);
    Result<> setOption(const QString& name, const QString& value);
    // Reads the options again and publishes a change.
    void reload();
    // The same from the file's values of settingsKeys(), read beforehand.
    void takeIn(const QVariantHash& values);

    RecentLinks& recentLinks() { return m_recentLinks; }
    const RecentLinks& recentLinks() const { return m_recentLinks; }

    // Notes a routed link among the recent ones, when they are kept.
    void noteRouted(const LinkRoute& route);
    // Hands a link whose rule says to ask to whoever shows the choice. False when nobody does (a
    // process without a window): the caller then opens the fallback.
    bool requestChoice(const LinkRoute& route, const QString& activationToken);

    // Whether `warning` (a rule, and what kept it from applying) is new since the browsers last
    // changed; it counts as logged from now on. So a rule that cannot apply leaves one line in
    // the log, not one per link.
    bool isNewWarning(const QString& warning);
    // The browsers changed: what kept a rule from applying may have too.
    void forgetWarnings() { m_warned.clear(); }

Q_SIGNALS:
    void optionsChanged();
    void choiceRequested(const LinkRoute& route, const QString& activationToken);

private:
    void assign(const LinkOptions& options);
    // Under the file's lock: the options as the file holds them now, changed by `edit`, saved.
    Result<> change(const std::function<LinkOptions(LinkOptions)>& edit);

    const SettingsFile& m_file;
    LinkOptions m_options;
    RecentLinks m_recentLinks;
    QSet<QString> m_warned;
};
