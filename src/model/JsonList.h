// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "workspace/Result.h"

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
#include <limits>
#include <optional>
#include <utility>

// Reading and writing a list of records as one compact JSON array (see Reading for what a record
// type provides). And the one member both rule kinds share.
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

// The elements of a list left out for one reason: how many, and the first of them.
struct LeftOut {
    QString reason;
    qsizetype count = 0;
    // The first one's place in the list, counted from 1, and its name (see Reading), if it has
    // one as a string.
    qsizetype first = 0;
    QString firstName;

    friend bool operator==(const LeftOut&, const LeftOut&) = default;
};

// A list read element by element: the elements that read, in their order, and the others
// counted by reason, in the order the reasons first came up (so a list of any length leaves a
// few of them). T provides toJson(), static fromJson(const QJsonValue&) and
// fromPlain(const PlainObject&), both returning Result<T> (the reason when the element does not
// read), and kNameMember, the member that names an element to the user.
template <typename T> struct Reading {
    QList<T> items;
    QList<LeftOut> leftOut;

    // Counts the element at `place` as left out for `reason`.
    void leaveOut(const QString& reason, qsizetype place, const std::optional<QString>& name)
    {
        for (LeftOut& known : leftOut) {
            if (known.reason == reason) {
                ++known.count;
                return;
            }
        }
        leftOut.append({reason, 1, place, name.value_or(QString())});
    }
    // Takes `item`, the element at `place`, unless it did not read or `maximum` are kept already.
    template <typename Name>
    void take(const Result<T>& item, qsizetype place, qsizetype maximum, const Name& name)
    {
        if (item && items.size() < maximum)
            items.append(item.value());
        else
            leaveOut(item ? QStringLiteral("only the first %1 are kept").arg(maximum)
                          : item.error(),
                     place, name());
    }

    friend bool operator==(const Reading&, const Reading&) = default;
};

// `json` read as a JSON array, parsed as a document; nothing when it is not one. At most
// `maximum` elements are kept, the first that read.
template <typename T>
std::optional<Reading<T>> readDocument(const QByteArray& json, qsizetype maximum)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    Reading<T> reading;
    reading.items.reserve(std::min(array.size(), maximum));
    qsizetype place = 0;
    for (const QJsonValue& value : array) {
        reading.take(T::fromJson(value), ++place, maximum, [&]() -> std::optional<QString> {
            return JsonMembers(value.toObject()).string(T::kNameMember);
        });
    }
    return reading;
}

// The same answer; the plain form, which is what Corvane writes, is read without parsing a
// document.
template <typename T> std::optional<Reading<T>> read(const QByteArray& json, qsizetype maximum)
{
    Reading<T> plain;
    // Sized once: a "{" opens each object (and stands in a value at most, which only sizes it
    // more).
    if (json.startsWith("[{"))
        plain.items.reserve(
            std::min(qsizetype(std::count(json.cbegin(), json.cend(), '{')), maximum));
    qsizetype place = 0;
    const bool isPlain = readPlain(json, [&](const PlainObject& object) {
        plain.take(T::fromPlain(object), ++place, maximum,
                   [&] { return object.string(T::kNameMember); });
        return true;
    });
    if (isPlain)
        return plain;
    return readDocument<T>(json, maximum);
}

// The elements read, only when none was left out.
template <typename T> std::optional<QList<T>> wholeList(std::optional<Reading<T>> reading)
{
    if (!reading || !reading->leftOut.isEmpty())
        return std::nullopt;
    return std::move(reading->items);
}

// Nothing unless the text is one JSON array whose every element reads as a T, parsed as a
// document.
template <typename T> std::optional<QList<T>> decodeDocument(const QByteArray& json)
{
    return wholeList(readDocument<T>(json, std::numeric_limits<qsizetype>::max()));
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
