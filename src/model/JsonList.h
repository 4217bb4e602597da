#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Reading and writing a list of records as one compact JSON array. T provides toJson() and a
// static fromJson(const QJsonValue&) returning std::optional<T>. And the one member both rule
// kinds share.
namespace JsonList {

template <typename T> QByteArray encode(const QList<T>& items)
{
    QJsonArray array;
    for (const T& item : items)
        array.append(item.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Nothing unless the text is one JSON array whose every element reads as a T.
template <typename T> std::optional<QList<T>> decode(const QByteArray& json)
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

// A rule's optional "profile" member: written only when there is a profile, so that a rule
// without one is stored exactly as before profiles existed.
inline void insertProfile(QJsonObject& object, const QString& profile)
{
    if (!profile.isEmpty())
        object.insert(QStringLiteral("profile"), profile);
}

// The "profile" member of a stored rule: empty when absent; nothing when it is not a string.
inline std::optional<QString> profileOf(const QJsonObject& object)
{
    const QJsonValue profile = object.value(QStringLiteral("profile"));
    if (profile.isUndefined())
        return QString();
    if (!profile.isString())
        return std::nullopt;
    return profile.toString();
}

} // namespace JsonList
