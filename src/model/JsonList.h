#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include <optional>

// Reading and writing a list of records as one compact JSON array. T provides toJson() and a
// static fromJson(const QJsonValue&) returning std::optional<T>.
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

} // namespace JsonList
