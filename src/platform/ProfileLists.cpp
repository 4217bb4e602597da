// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProfileLists.h"

#include "platform/GioPtr.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxIDLength = 255;
constexpr qsizetype maxNameLength = 128;

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// What a rule can name a profile by: short, on one line, no control characters.
bool isUsableID(const QString& id)
{
    return !id.trimmed().isEmpty() && id.size() <= maxIDLength && !hasControlCharacter(id);
}

// A name fit for one line of a list: control characters become spaces, runs of space one.
QString displayName(const QString& name, const QString& fallback)
{
    QString shown = name;
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    shown = shown.simplified().left(maxNameLength);
    return shown.isEmpty() ? fallback : shown;
}

bool isPlainFileName(const QString& name)
{
    return isUsableID(name) && name != u"."_s && name != u".."_s && !name.contains(u'/');
}

// The value of `key` in `group` as written (Firefox reads no escapes); null when absent.
QString rawValue(GKeyFile* file, const char* group, const char* key)
{
    const GCharPtr value(g_key_file_get_value(file, group, key, nullptr));
    return value ? QString::fromUtf8(value.get()) : QString();
}

// Whether the value of `key` in `group` is UTF-8: one that is not cannot be handed back to the
// browser as it was written.
bool isUtf8Value(GKeyFile* file, const char* group, const char* key)
{
    const GCharPtr value(g_key_file_get_value(file, group, key, nullptr));
    return value && g_utf8_validate(value.get(), -1, nullptr);
}

bool isProfileGroup(const char* group)
{
    const QByteArray name(group);
    if (!name.startsWith("Profile") || name.size() == 7)
        return false;
    return std::all_of(name.cbegin() + 7, name.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

namespace ProfileLists {

QList<BrowserProfile> fromLocalState(const QByteArray& json, const QString& folder,
                                     const Keep& keep)
{
    const QJsonObject profile =
        QJsonDocument::fromJson(json).object().value(u"profile"_s).toObject();
    const QJsonObject cache = profile.value(u"info_cache"_s).toObject();
    QList<BrowserProfile> profiles;
    // Takes the profile `directory` with `details` when it is one; false once the list is full.
    const auto take = [&](const QString& directory, const QJsonValue& details) {
        if (details.isObject() && isPlainFileName(directory)) {
            BrowserProfile found(directory, displayName(details[u"name"_s].toString(), directory),
                                 BrowserProfile::Launch::ChromiumDirectory,
                                 folder + u'/' + directory);
            if (!keep || keep(found))
                profiles.append(std::move(found));
        }
        return profiles.size() < maxProfiles;
    };
    // The listed directories first, then the others; each once.
    QSet<QString> listed;
    for (const QJsonValue& entry : profile.value(u"profiles_order"_s).toArray()) {
        const QString directory = entry.toString();
        const auto details = cache.constFind(directory);
        if (details == cache.constEnd() || listed.contains(directory))
            continue;
        listed.insert(directory);
        if (!take(directory, *details))
            return profiles;
    }
    for (auto it = cache.constBegin(); it != cache.constEnd(); ++it) {
        if (!listed.contains(it.key()) && !take(it.key(), it.value()))
            break;
    }
    return profiles;
}

QList<BrowserProfile> fromProfilesIni(const QByteArray& text, const QString& folder,
                                      const Keep& keep)
{
    const GKeyFilePtr file(g_key_file_new());
    if (!g_key_file_load_from_data(file.get(), text.constData(), gsize(text.size()),
                                   G_KEY_FILE_NONE, nullptr))
        return {};
    QList<BrowserProfile> profiles;
    QSet<QString> seen;
    gsize count = 0;
    const std::unique_ptr<gchar*, decltype(&g_strfreev)> groups(
        g_key_file_get_groups(file.get(), &count), &g_strfreev);
    for (gsize i = 0; i < count && profiles.size() < maxProfiles; ++i) {
        const char* group = groups.get()[i];
        if (!isProfileGroup(group))
            continue;
        const QString pathValue = rawValue(file.get(), group, "Path");
        if (!isUsableID(pathValue))
            continue;
        const bool relative =
            rawValue(file.get(), group, "IsRelative") == u"1"_s || !pathValue.startsWith(u'/');
        const QString path = QDir::cleanPath(relative ? folder + u'/' + pathValue : pathValue);
        const QString name = rawValue(file.get(), group, "Name");
        // "-P" takes a name that could pass for an option, is no name or not one as read here,
        // only by its folder.
        const bool byName =
            isUsableID(name) && !name.startsWith(u'-') && isUtf8Value(file.get(), group, "Name");
        const QString id = byName ? name : pathValue;
        if (!path.startsWith(u'/') || seen.contains(id))
            continue;
        // An unnamed profile is shown by its folder's name, or for "/" by its Path value.
        const QString folderName = QDir(path).dirName();
        BrowserProfile found(id, displayName(name, folderName.isEmpty() ? id : folderName),
                             byName ? BrowserProfile::Launch::FirefoxName
                                    : BrowserProfile::Launch::FirefoxPath,
                             path);
        if (keep && !keep(found))
            continue;
        seen.insert(id);
        profiles.append(std::move(found));
    }
    return profiles;
}

} // namespace ProfileLists
