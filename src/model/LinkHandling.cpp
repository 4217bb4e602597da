// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/LinkHandling.h"

#include "model/SettingsFile.h"

#include <QMetaMethod>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The settings keys of the switches, in LinkOptions' order; then the key held to ask.
const std::array<QString, 3> kKeys{u"openUnwrappedLink"_s, u"dropTrackingParameters"_s,
                                   u"recentLinks"_s};
const QString kAskKeyKey = u"askKey"_s;
const QString kAskKeyName = u"ask-key"_s;
// The names of LinkOptions::AskKey's values, in its order: on the command line and in the file.
const std::array<QString, 4> kAskKeys{u"none"_s, u"shift"_s, u"ctrl"_s, u"alt"_s};

QString askKeyName(LinkOptions::AskKey key)
{
    return kAskKeys[size_t(key)];
}

std::optional<LinkOptions::AskKey> askKeyNamed(const QString& name)
{
    // The position found is the enum's value: "ctrl" is at index 2, which is AskKey::Control. The
    // match is exact, so "Ctrl" names nothing.
    const auto found = std::find(kAskKeys.begin(), kAskKeys.end(), name);
    if (found == kAskKeys.end())
        return std::nullopt;
    return LinkOptions::AskKey(found - kAskKeys.begin());
}

// The switches of `options`, in the order of the keys.
template <typename Options> auto fields(Options& options)
{
    // Pointers, so a caller can write through them; they are valid only while `options` is. From
    // const options they point to const switches.
    return std::array{&options.openUnwrapped, &options.dropTracking, &options.recentLinks};
}

// A stored switch: a boolean, or the text "true" or "false" an INI file holds; else nothing.
std::optional<bool> storedSwitch(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    if (value.metaType().id() == QMetaType::QString) {
        if (value.toString() == u"true"_s)
            return true;
        if (value.toString() == u"false"_s)
            return false;
    }
    return std::nullopt;
}

// The options in the file's values of kKeys; a switch that is absent or unreadable keeps its
// default.
LinkOptions stored(const QVariantHash& values)
{
    // Starts from the defaults, not from the options in use, so a key removed from the file puts
    // its option back to the default.
    LinkOptions options;
    const auto switches = fields(options);
    for (size_t i = 0; i < kKeys.size(); ++i) {
        if (const std::optional<bool> value = storedSwitch(values.value(kKeys[i])))
            *switches[i] = *value;
    }
    if (const QVariant key = values.value(kAskKeyKey); key.metaType().id() == QMetaType::QString) {
        if (const std::optional<LinkOptions::AskKey> named = askKeyNamed(key.toString()))
            options.askKey = *named;
    }
    return options;
}

} // namespace

QStringList LinkHandling::settingsKeys()
{
    QStringList keys{kKeys.begin(), kKeys.end()};
    keys.append(kAskKeyKey);
    return keys;
}

QStringList LinkHandling::optionNames()
{
    // The switches stand in the order of fields(), since option() and setOption() use a name's
    // position here as the index there. The ask key comes last, beyond those three.
    return {u"open-unwrapped"_s, u"drop-tracking"_s, u"recent-links"_s, kAskKeyName};
}

QStringList LinkHandling::optionValues(const QString& name)
{
    if (name == kAskKeyName)
        return {kAskKeys.begin(), kAskKeys.end()};
    if (optionNames().contains(name))
        return {u"on"_s, u"off"_s};
    return {};
}

LinkHandling::LinkHandling(const SettingsFile& file, QObject* parent)
    : QObject(parent), m_file(file)
{}

void LinkHandling::assign(const LinkOptions& options)
{
    m_options = options;
    // Links noted earlier are forgotten as soon as the switch is off, and before the signal, so a
    // listener finds the list already empty.
    if (!m_options.recentLinks)
        m_recentLinks.clear();
    Q_EMIT optionsChanged();
}

void LinkHandling::reload()
{
    takeIn(m_file.values(settingsKeys()));
}

void LinkHandling::takeIn(const QVariantHash& values)
{
    // Equal options emit nothing, so reading an unchanged file again is silent.
    if (const LinkOptions options = stored(values); options != m_options)
        assign(options);
}

Result<> LinkHandling::change(const std::function<LinkOptions(LinkOptions)>& edit)
{
    // Held until the function returns, so reading, editing and writing are one step; a change
    // another program saved in between would otherwise be overwritten.
    const Result<SettingsFile::Lock> lock = m_file.lock();
    if (!lock)
        return Result<>::failure(lock.error());
    // What other programs wrote since, so this change is made on top of it.
    reload();
    // reload() may already have emitted optionsChanged for what others wrote, and that stands even
    // when the write below fails.
    const LinkOptions options = edit(m_options);
    QList<SettingsFile::Value> values;
    const auto switches = fields(options);
    // Every key is written, not just the edited one, so an option absent from the file is stored
    // with its current value.
    for (size_t i = 0; i < kKeys.size(); ++i)
        values.append({kKeys[i], QVariant(*switches[i])});
    values.append({kAskKeyKey, QVariant(askKeyName(options.askKey))});
    if (const Result<> saved = m_file.write(values); !saved)
        return saved;
    // Published only after the write succeeded: on failure m_options still matches what was read
    // from the file.
    if (options != m_options)
        assign(options);
    return success();
}

Result<> LinkHandling::setOptions(const LinkOptions& options)
{
    return change([&](const LinkOptions&) { return options; });
}

std::optional<QString> LinkHandling::option(const QString& name) const
{
    // Answered before the index is used: "ask-key" is at position 3, past the end of the three
    // switches.
    if (name == kAskKeyName)
        return askKeyName(m_options.askKey);
    const qsizetype index = optionNames().indexOf(name);
    if (index < 0)
        return std::nullopt;
    return *fields(m_options)[size_t(index)] ? u"on"_s : u"off"_s;
}

Result<> LinkHandling::setOption(const QString& name, bool on)
{
    // For "ask-key" this fails, as neither "on" nor "off" is among its values.
    return setOption(name, on ? u"on"_s : u"off"_s);
}

Result<> LinkHandling::setOption(const QString& name, const QString& value)
{
    if (!optionNames().contains(name))
        return Result<>::failure(u"no option "_s + name);
    // The edit below relies on this check: askKeyNamed() is dereferenced without a test there, and
    // a switch value other than "on" is taken as "off".
    if (!optionValues(name).contains(value))
        return Result<>::failure(u"not one of "_s + optionValues(name).join(u", "_s) + u": "_s +
                                 value);
    return change([&](LinkOptions options) {
        if (name == kAskKeyName)
            options.askKey = *askKeyNamed(value);
        else
            *fields(options)[size_t(optionNames().indexOf(name))] = value == u"on"_s;
        return options;
    });
}

void LinkHandling::noteRouted(const LinkRoute& route)
{
    if (m_options.recentLinks)
        m_recentLinks.add(route.opened.text(), route.unwrapped.text());
}

bool LinkHandling::isNewWarning(const QString& warning)
{
    // Bounded: rules come and go, and each may be warned of again once this is full.
    constexpr qsizetype kMaxWarnings = 1000;
    if (m_warned.contains(warning))
        return false;
    // Emptied before the insert, so the set never exceeds the limit and still holds the warning
    // just reported; its next repeat stays quiet.
    if (m_warned.size() >= kMaxWarnings)
        m_warned.clear();
    m_warned.insert(warning);
    return true;
}

bool LinkHandling::requestChoice(const LinkRoute& route, const QString& activationToken)
{
    // With no receiver the signal would go nowhere and the link would be lost. True means only
    // that something is connected, not that the user has chosen.
    if (!isSignalConnected(QMetaMethod::fromSignal(&LinkHandling::choiceRequested)))
        return false;
    Q_EMIT choiceRequested(route, activationToken);
    return true;
}
