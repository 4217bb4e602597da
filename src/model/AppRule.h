#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Links clicked in one source application open in one browser.
class AppRule final {
public:
    AppRule(QString bundleID, QString name, QString path, QString browserID);

    // The source application's ID; the identity of the rule. A rule for B also covers every
    // source whose ID begins with B followed by ".".
    const QString& bundleID() const { return m_bundleID; }
    const QString& id() const { return m_bundleID; }
    // The source application's display name, shown in the rule list.
    const QString& name() const { return m_name; }
    // Path of the source application's desktop entry; used only to draw its icon.
    const QString& path() const { return m_path; }
    // ID of the browser that receives the links; may name one that is not installed, or be empty.
    const QString& browserID() const { return m_browserID; }
    void setBrowserID(const QString& browserID) { m_browserID = browserID; }

    // The persisted JSON form: "bundleID", "name", "path", "browserID", all strings.
    QJsonObject toJson() const;
    // Strict reading: every member must be present and a string; other members are ignored.
    static std::optional<AppRule> fromJson(const QJsonValue& value);

    // A whole list as one compact JSON array, and back. One bad element fails the whole list.
    static QByteArray encodeList(const QList<AppRule>& rules);
    static std::optional<QList<AppRule>> decodeList(const QByteArray& json);

    friend bool operator==(const AppRule&, const AppRule&) = default;

private:
    QString m_bundleID;
    QString m_name;
    QString m_path;
    QString m_browserID;
};

size_t qHash(const AppRule& rule, size_t seed = 0) noexcept;
