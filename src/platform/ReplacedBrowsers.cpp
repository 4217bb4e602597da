// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ReplacedBrowsers.h"

#include "platform/FileWrite.h"
#include "platform/GioPtr.h"

#include <QFile>
#include <QFileInfo>

#include <glib.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace ReplacedBrowsers {

namespace {

// Keeps a small map of places and the values they held in one key-file group on disk. The file is
// the only state: read() parses it afresh on each call, and remember() merges new places into what
// read() returns, then has the whole file replaced. forget() deletes it, after which read() gives
// an empty map.
constexpr const char* kGroup = "Replaced";
// A handful of short lines; anything larger was not written here.
constexpr qint64 kMaximumSize = 64 * 1024;
// Desktop-file IDs and helper commands are short.
constexpr qsizetype kMaximumValue = 1024;

// Desktop-file IDs and helper commands are one line of printable characters.
bool isValue(const QString& value)
{
    // Checked both when reading and when writing, so a value that remember() accepts also passes
    // in read(). The length counts UTF-16 units: 1024 pass, 1025 do not.
    return !value.isEmpty() && value.size() <= kMaximumValue &&
           std::none_of(value.cbegin(), value.cend(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

QString path()
{
    return QFile::decodeName(g_get_user_config_dir()) + u"/corvane/replaced-browsers"_s;
}

Places read()
{
    // Only a plain file: opening a FIFO would wait for a writer.
    QFile file(path());
    // An oversized file is refused whole instead of being parsed up to the limit: 65536 bytes are
    // read, 65537 give no places.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly) || file.size() > kMaximumSize)
        return {};
    const QByteArray text = file.read(kMaximumSize);
    const GKeyFilePtr keys(g_key_file_new());
    if (!g_key_file_load_from_data(keys.get(), text.constData(), gsize(text.size()),
                                   G_KEY_FILE_NONE, nullptr))
        return {};
    Places places;
    gsize count = 0;
    // Null when the file has no such group, hence the test of `names` in the loop.
    const std::unique_ptr<gchar*, decltype(&g_strfreev)> names(
        g_key_file_get_keys(keys.get(), kGroup, &count, nullptr), &g_strfreev);
    for (gsize i = 0; names && i < count; ++i) {
        // Undoes the escapes g_key_file_set_string() writes. A value it cannot decode comes back
        // null, becomes an empty text and is dropped by isValue().
        const GCharPtr value(g_key_file_get_string(keys.get(), kGroup, names.get()[i], nullptr));
        const QString text = value ? QString::fromUtf8(value.get()) : QString();
        if (isValue(text))
            places.insert(QString::fromUtf8(names.get()[i]), text);
    }
    return places;
}

std::optional<QString> remember(const Places& places)
{
    // Where both name a place the new value wins: {a: x, b: y} remembered and {b: z} given make
    // {a: x, b: z}. A given value that isValue() refuses leaves the old one standing.
    Places all = read();
    for (auto it = places.cbegin(); it != places.cend(); ++it) {
        if (isValue(it.value()))
            all.insert(it.key(), it.value());
    }
    const GKeyFilePtr keys(g_key_file_new());
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        g_key_file_set_string(keys.get(), kGroup, it.key().toUtf8().constData(),
                              it.value().toUtf8().constData());
    gsize length = 0;
    const GCharPtr data(g_key_file_to_data(keys.get(), &length, nullptr));
    return FileWrite::replace(path(), QByteArray(data.get(), qsizetype(length)));
}

std::optional<QString> forget()
{
    // A file that is already gone counts as success, so forgetting twice is no error.
    QFile file(path());
    if (!file.exists() || file.remove())
        return std::nullopt;
    return u"cannot remove "_s + path() + u": "_s + file.errorString();
}

} // namespace ReplacedBrowsers
