// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

// Reading and writing a list of records as one compact JSON array. T provides toJson(), a static
// fromJson(const QJsonValue&) and a static fromPlain(const PlainObject&), both returning
// std::optional<T>. And the one member both rule kinds share.
namespace JsonList {

// An object of a list in the plain form (see readPlain()): its members, each a string.
class PlainObject final {
public:
    // The member `key`; nothing when there is none.
    std::optional<QString> string(QLatin1StringView key) const;
    bool contains(QLatin1StringView key) const;
    // False when the object has a member of that name already.
    bool add(QByteArrayView name, QByteArrayView value);

private:
    QVarLengthArray<std::pair<QByteArrayView, QByteArrayView>, 8> m_members;
};

// The same questions of a parsed object: a member that is not a string is no string.
class JsonMembers final {
public:
    explicit JsonMembers(QJsonObject object) : m_object(std::move(object)) {}
    std::optional<QString> string(QLatin1StringView key) const
    {
        const QJsonValue value = m_object.value(key);
        if (!value.isString())
            return std::nullopt;
        return value.toString();
    }
    bool contains(QLatin1StringView key) const { return m_object.contains(key); }

private:
    QJsonObject m_object;
};

// Hands `take` each object of `json` when it is a list in the plain form QJsonDocument writes
// compactly for records of strings: "[", objects of "name":"value" members separated by ",",
// "]", in valid UTF-8, no white space, no escape, no control character, no name twice in an
// object. False when it is not, or as soon as `take` is; what QJsonDocument reads from such a
// text is exactly those objects.
bool readPlain(QByteArrayView json, const std::function<bool(const PlainObject&)>& take);

template <typename T> QByteArray encode(const QList<T>& items)
{
    QJsonArray array;
    for (const T& item : items)
        array.append(item.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Nothing unless the text is one JSON array whose every element reads as a T, parsed as a
// document.
template <typename T> std::optional<QList<T>> decodeDocument(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    QList<T> items;
    items.reserve(array.size());
    for (const QJsonValue& value : array) {
        std::optional<T> item = T::fromJson(value);
        if (!item)
            return std::nullopt;
        items.append(std::move(*item));
    }
    return items;
}

// The same answer; the plain form, which is what Corvane writes, is read without parsing a
// document.
template <typename T> std::optional<QList<T>> decode(const QByteArray& json)
{
    QList<T> plain;
    // Sized once: a "{" opens each object (and stands in a value at most, which only sizes it
    // more).
    if (json.startsWith("[{"))
        plain.reserve(std::count(json.cbegin(), json.cend(), '{'));
    bool failed = false;
    const bool isPlain = readPlain(json, [&](const PlainObject& object) {
        std::optional<T> item = T::fromPlain(object);
        failed = !item;
        if (item)
            plain.append(std::move(*item));
        return !failed;
    });
    if (failed)
        return std::nullopt;
    if (isPlain)
        return plain;
    return decodeDocument<T>(json);
}

// A rule's optional "profile" member: written only when there is a profile, so that a rule
// without one is stored exactly as before profiles existed.
inline void insertProfile(QJsonObject& object, const QString& profile)
{
    if (!profile.isEmpty())
        object.insert(QStringLiteral("profile"), profile);
}

// The "profile" member of a stored rule (a PlainObject or JsonMembers): empty when absent;
// nothing when it is not a string.
template <typename Members> std::optional<QString> profileOf(const Members& members)
{
    if (!members.contains(QLatin1StringView("profile")))
        return QString();
    return members.string(QLatin1StringView("profile"));
}

} // namespace JsonList
