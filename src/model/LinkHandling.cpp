#include "model/LinkHandling.h"

#include "model/SettingsFile.h"

#include <QMetaMethod>

#include <array>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The settings keys, in LinkOptions' order.
const std::array<QString, 3> kKeys{u"openUnwrappedLink"_s, u"dropTrackingParameters"_s,
                                   u"recentLinks"_s};

// The switches of `options`, in the order of the keys.
template <typename Options> auto fields(Options& options)
{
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
    LinkOptions options;
    const auto switches = fields(options);
    for (size_t i = 0; i < kKeys.size(); ++i) {
        if (const std::optional<bool> value = storedSwitch(values.value(kKeys[i])))
            *switches[i] = *value;
    }
    return options;
}

} // namespace

QStringList LinkHandling::settingsKeys()
{
    return {kKeys.begin(), kKeys.end()};
}

QStringList LinkHandling::optionNames()
{
    return {u"open-unwrapped"_s, u"drop-tracking"_s, u"recent-links"_s};
}

LinkHandling::LinkHandling(const SettingsFile& file, QObject* parent)
    : QObject(parent), m_file(file)
{}

void LinkHandling::assign(const LinkOptions& options)
{
    m_options = options;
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
    if (const LinkOptions options = stored(values); options != m_options)
        assign(options);
}

Result<> LinkHandling::change(const std::function<LinkOptions(LinkOptions)>& edit)
{
    const Result<SettingsFile::Lock> lock = m_file.lock();
    if (!lock)
        return Result<>::failure(lock.error());
    // What other programs wrote since, so this change is made on top of it.
    reload();
    const LinkOptions options = edit(m_options);
    QList<SettingsFile::Value> values;
    const auto switches = fields(options);
    for (size_t i = 0; i < kKeys.size(); ++i)
        values.append({kKeys[i], QVariant(*switches[i])});
    if (const Result<> saved = m_file.write(values); !saved)
        return saved;
    if (options != m_options)
        assign(options);
    return success();
}

Result<> LinkHandling::setOptions(const LinkOptions& options)
{
    return change([&](const LinkOptions&) { return options; });
}

std::optional<bool> LinkHandling::option(const QString& name) const
{
    const qsizetype index = optionNames().indexOf(name);
    if (index < 0)
        return std::nullopt;
    return *fields(m_options)[size_t(index)];
}

Result<> LinkHandling::setOption(const QString& name, bool on)
{
    const qsizetype index = optionNames().indexOf(name);
    if (index < 0)
        return Result<>::failure(u"no option "_s + name);
    return change([&](LinkOptions options) {
        *fields(options)[size_t(index)] = on;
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
    if (m_warned.size() >= kMaxWarnings)
        m_warned.clear();
    m_warned.insert(warning);
    return true;
}

bool LinkHandling::requestChoice(const LinkRoute& route, const QString& activationToken)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&LinkHandling::choiceRequested)))
        return false;
    Q_EMIT choiceRequested(route, activationToken);
    return true;
}
