// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/SettingsFile.h"

#include "model/RuleLimits.h"
#include "model/SettingsText.h"
#include "model/SystemLog.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A larger file is not Corvane's own: it is left as it is and read as empty.
constexpr qint64 kMaximumSize = 64 * 1024 * 1024;
// How long an edit waits for other writers, and how often it looks again.
constexpr int kLockTimeoutMs = 30000;
constexpr int kLockPollMs = 2;

const QString kDefaultKey = QString::fromLatin1(SettingsFile::kDefaultBrowserKey);
const QString kDefaultProfileKey = QString::fromLatin1(SettingsFile::kDefaultBrowserProfileKey);
const QString kAppKey = QString::fromLatin1(SettingsFile::kAppRulesKey);
const QString kSiteKey = QString::fromLatin1(SettingsFile::kSiteRulesKey);

const QStringList kStoredKeys{kDefaultKey, kDefaultProfileKey, kAppKey, kSiteKey};

// The settings in `values`, as the file holds them.
StoredSettings storedFrom(const QVariantHash& values)
{
    StoredSettings stored;
    const QVariant defaultValue = values.value(kDefaultKey);
    if (defaultValue.metaType().id() == QMetaType::QString)
        stored.defaultBrowserId = defaultValue.toString();
    else if (defaultValue.isValid())
        stored.damaged = true;
    const QVariant profileValue = values.value(kDefaultProfileKey);
    if (profileValue.metaType().id() == QMetaType::QString)
        stored.defaultBrowserProfile = profileValue.toString();
    else if (profileValue.isValid())
        stored.damaged = true;
    // A hand-edited default past the bounds of one, which the Store does not take.
    if (stored.defaultBrowserId &&
        !RuleLimits::isUsableChoice({*stored.defaultBrowserId, stored.defaultBrowserProfile}))
        stored.damaged = true;

    // A rule past the bounds of one (written by an older Corvane, or by hand) leaves the others
    // of its list as they are.
    const auto list = [&](const QString& key, auto& rules, auto& leftOut, auto read) {
        const auto found = values.constFind(key);
        if (found == values.cend())
            return;
        if (found->metaType().id() == QMetaType::QByteArray) {
            if (auto reading = read(found->toByteArray())) {
                rules = std::move(reading->items);
                leftOut = std::move(reading->leftOut);
            }
        }
        stored.damaged |= !rules || !leftOut.isEmpty();
    };
    list(kAppKey, stored.appRules, stored.appRulesLeftOut, &AppRule::readList);
    list(kSiteKey, stored.siteRules, stored.siteRulesLeftOut, &SiteRule::readList);
    return stored;
}

// The values of `keys` that `settings` holds.
QVariantHash valuesOf(const QSettings& settings, const QStringList& keys)
{
    QVariantHash values;
    for (const QString& key : keys) {
        if (settings.contains(key))
            values.insert(key, settings.value(key));
    }
    return values;
}

// A key or section name as the settings reader takes it: "\\" for "/", "%XX" and "%UXXXX" for a
// character, which is how the settings library writes what is not a plain letter or digit.
QString unescapedKey(const QByteArray& raw)
{
    QString key;
    QByteArray plain;
    for (qsizetype i = 0; i < raw.size();) {
        const char ch = raw.at(i);
        const qsizetype digits = i + 1 < raw.size() && raw.at(i + 1) == 'U' ? 4 : 2;
        const qsizetype first = i + 1 + (digits == 4 ? 1 : 0);
        bool ok = false;
        const uint code =
            ch == '%' && first + digits <= raw.size() ? raw.mid(first, digits).toUInt(&ok, 16) : 0;
        if (ch != '\\' && !ok) {
            plain.append(ch);
            ++i;
            continue;
        }
        key += QString::fromUtf8(plain);
        plain.clear();
        key += ch == '\\' ? QChar(u'/') : QChar(char16_t(code));
        i = ch == '\\' ? i + 1 : first + digits;
    }
    return key + QString::fromUtf8(plain);
}

// Whether the file's text has lines the reader did not take as keys of their own: a line
// without "=", a key standing twice (the last one wins) or a line swallowed by an unclosed
// quote before it.
bool hasUnreadLines(const QByteArray& text, const QStringList& keysRead)
{
    const QSet<QString> read(keysRead.cbegin(), keysRead.cend());
    QSet<QString> seen;
    QString section;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            section = unescapedKey(line.mid(1, line.indexOf(']') - 1));
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            return true;
        QString key = unescapedKey(line.left(equals).trimmed());
        if (!section.isEmpty() && section.compare(u"General"_s, Qt::CaseInsensitive) != 0)
            key = section + u'/' + key;
        if (seen.contains(key) || !read.contains(key))
            return true;
        seen.insert(key);
    }
    return false;
}

// QSettings keeps what it read of a file for the rest of the process and reads it again only when
// the file's size or modification time changed: another program's write of the same length within
// one tick of the file system's clock would go unseen, and a write would put back the old values
// of the keys it did not change. So the text is parsed, and edited, in a copy under a name of its
// own (in the folder of `nameTemplate`; by default the system's temporary folder). Nothing when
// the copy could not be made.
std::unique_ptr<QTemporaryFile> privateCopy(const QByteArray& text,
                                            const QString& nameTemplate = QString())
{
    auto copy = nameTemplate.isEmpty() ? std::make_unique<QTemporaryFile>()
                                       : std::make_unique<QTemporaryFile>(nameTemplate);
    if (!copy->open() || copy->write(text) != text.size() || !copy->flush())
        return nullptr;
    copy->close();
    return copy;
}

// The settings in `text`, the file at `path` read beforehand, with the values of `otherKeys` too.
StoredSettings storedIn(const QByteArray& text, const QStringList& otherKeys, const QString& path)
{
    const QStringList keys = kStoredKeys + otherKeys;
    const auto withOthers = [&otherKeys](StoredSettings stored, const QVariantHash& values) {
        for (const QString& key : otherKeys) {
            if (const auto found = values.constFind(key); found != values.cend())
                stored.others.insert(key, *found);
        }
        return stored;
    };
    // The plain form QSettings writes is read without it; anything else is read by QSettings.
    if (const std::optional<QVariantHash> plain = SettingsText::read(text, keys))
        return withOthers(storedFrom(*plain), *plain);
    const std::unique_ptr<QTemporaryFile> copy = privateCopy(text);
    const QSettings settings(copy ? copy->fileName() : path, QSettings::IniFormat);
    const QVariantHash values = valuesOf(settings, keys);
    StoredSettings stored = withOthers(storedFrom(values), values);
    if (settings.status() != QSettings::NoError || hasUnreadLines(text, settings.allKeys()))
        stored.damaged = true;
    return stored;
}

// `text` with `values` written into it by the settings library; nothing when it could not
// (its copy, made from `nameTemplate`, could not be written or read, or the library found the text
// unreadable).
std::optional<QByteArray> edited(const QByteArray& text, const QList<SettingsFile::Value>& values,
                                 const QString& nameTemplate)
{
    const std::unique_ptr<QTemporaryFile> copy = privateCopy(text, nameTemplate);
    if (!copy)
        return std::nullopt;
    {
        QSettings settings(copy->fileName(), QSettings::IniFormat);
        for (const SettingsFile::Value& value : values) {
            if (value.value)
                settings.setValue(value.key, *value.value);
            else
                settings.remove(value.key);
        }
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return std::nullopt;
    }
    QFile edited(copy->fileName());
    if (!edited.open(QIODevice::ReadOnly))
        return std::nullopt;
    return edited.readAll();
}

// Every key the settings library reads from `text`, with its value.
QVariantHash readableValues(const QByteArray& text)
{
    const std::unique_ptr<QTemporaryFile> copy = privateCopy(text);
    if (!copy)
        return {};
    const QSettings settings(copy->fileName(), QSettings::IniFormat);
    return valuesOf(settings, settings.allKeys());
}

// The log lines of `leftOut`, rules of one kind (`kind`: "site" or "app").
void reportLeftOut(QStringList& lines, const QList<JsonList::LeftOut>& leftOut, const QString& kind)
{
    // A name of any length could be stored; a few words of it say which rule it is.
    constexpr qsizetype kShownName = 80;
    for (const JsonList::LeftOut& rules : leftOut) {
        QString which = u"%1 rule %2"_s.arg(kind).arg(rules.first);
        if (!rules.firstName.isEmpty()) {
            QString name = rules.firstName;
            if (name.size() > kShownName) {
                name.truncate(kShownName - (name.at(kShownName - 1).isHighSurrogate() ? 1 : 0));
                name += u'…';
            }
            which += u" ("_s + name + u')';
        }
        if (rules.count > 1)
            which += u" and %1 more"_s.arg(rules.count - 1);
        lines.append(u"Corvane: the settings file's %1 left out: %2"_s.arg(
            which + (rules.count > 1 ? u" are"_s : u" is"_s), rules.reason));
    }
}

} // namespace

QStringList StoredSettings::leftOutReport() const
{
    QStringList lines;
    reportLeftOut(lines, siteRulesLeftOut, u"site"_s);
    reportLeftOut(lines, appRulesLeftOut, u"app"_s);
    return lines;
}

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

QVariantHash SettingsFile::values(const QStringList& keys) const
{
    QVariantHash values;
    const QFileInfo info(m_path);
    QFile file(m_path);
    if (!info.isFile() || info.size() > kMaximumSize || !file.open(QIODevice::ReadOnly))
        return values;
    const QByteArray text = file.read(kMaximumSize);
    if (std::optional<QVariantHash> plain = SettingsText::read(text, keys))
        return *std::move(plain);
    const std::unique_ptr<QTemporaryFile> copy = privateCopy(text);
    if (!copy)
        return values;
    return valuesOf(QSettings(copy->fileName(), QSettings::IniFormat), keys);
}

StoredSettings SettingsFile::read(const QStringList& otherKeys) const
{
    StoredSettings unreadable;
    unreadable.damaged = true;
    const QFileInfo info(m_path);
    if (!info.exists())
        return StoredSettings();
    if (info.size() > kMaximumSize || !info.isFile())
        return unreadable;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable;
    return storedIn(file.read(kMaximumSize), otherKeys, m_path);
}

SettingsFile::Lock::~Lock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor); // releases the lock
}

Result<SettingsFile::Lock> SettingsFile::lock() const
{
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return Result<Lock>::failure(u"cannot create the folder "_s + info.absolutePath());
    // Not QSettings' own "<file>.lock", which it takes inside every write. The file stays; only
    // the lock on it comes and goes.
    const QString lockPath = m_path + u".edit-lock"_s;
    const int descriptor = ::open(QFile::encodeName(lockPath).constData(),
                                  O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return Result<Lock>::failure(u"cannot write in "_s + info.absolutePath() + u": "_s +
                                     QString::fromLocal8Bit(::strerror(errno)));
    Lock lock(descriptor);
    const QDeadlineTimer deadline(kLockTimeoutMs);
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
            return Result<Lock>::failure(u"another program holds "_s + lockPath);
        QThread::msleep(kLockPollMs);
    }
    return lock;
}

Result<> SettingsFile::write(const QList<Value>& values) const
{
    if (values.isEmpty())
        return success();
    const QFileInfo info(m_path);
    if (info.exists() && !info.isFile())
        return Result<>::failure(m_path + u" is not a file"_s);
    QByteArray text;
    if (info.exists()) {
        QFile current(m_path);
        if (!current.open(QIODevice::ReadOnly))
            return Result<>::failure(u"cannot read "_s + m_path);
        text = current.read(kMaximumSize + 1);
        if (text.size() > kMaximumSize)
            return Result<>::failure(m_path + u" is too large to be Corvane's settings"_s);
    }
    const StoredSettings stored = storedIn(text, {}, m_path);
    const bool kept = stored.damaged && keepUnreadableCopy(text);
    // The rules left out of a list go once the text is kept: the list as it is used is written.
    QList<Value> all = values;
    const auto rewrite = [&](const QString& key, const auto& rules, const auto& leftOut,
                             auto encode) {
        const bool written = std::any_of(values.cbegin(), values.cend(),
                                         [&](const Value& value) { return value.key == key; });
        if (kept && rules && !leftOut.isEmpty() && !written)
            all.append({key, QVariant(encode(*rules))});
    };
    rewrite(kAppKey, stored.appRules, stored.appRulesLeftOut, &AppRule::encodeList);
    rewrite(kSiteKey, stored.siteRules, stored.siteRulesLeftOut, &SiteRule::encodeList);
    // Beside the file, which has to take the write anyway; not where reads make theirs, so that
    // a full temporary folder does not stop an edit.
    const QString nameTemplate = m_path + u".XXXXXX"_s;
    std::optional<QByteArray> result = edited(text, all, nameTemplate);
    if (!result && kept) {
        // The settings library cannot read the text as a whole (a broken heading, bytes that are
        // no text) and reports every write over it as failed. It is kept aside: the edit makes a
        // fresh file of what could be read of it.
        QList<Value> fresh;
        const QVariantHash readable = readableValues(text);
        for (auto it = readable.cbegin(); it != readable.cend(); ++it)
            fresh.append({it.key(), it.value()});
        result = edited(QByteArray(), fresh + all, nameTemplate);
    }
    if (!result)
        return Result<>::failure(u"cannot write in "_s + info.absolutePath());
    // A file read back as empty would lose every setting.
    if (result->size() > kMaximumSize)
        return Result<>::failure(u"the settings would be too large to be read again"_s);
    // The old file or the new one, never a truncated one; a write that failed is reported. The
    // flush is checked on its own: commit() would rename a file whose buffered write failed.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*result) != result->size() ||
        !file.flush() || !file.commit())
        return Result<>::failure(u"cannot write "_s + m_path + u": "_s + file.errorString());
    return success();
}

bool SettingsFile::keepUnreadableCopy(const QByteArray& text) const
{
    // Once for each damaged text: a copy that holds it already is enough.
    const QFileInfo info(m_path);
    const QDir folder = info.absoluteDir();
    for (const QString& name :
         folder.entryList({info.fileName() + u".unreadable-*"_s}, QDir::Files)) {
        QFile kept(folder.filePath(name));
        if (kept.size() == text.size() && kept.open(QIODevice::ReadOnly) &&
            kept.read(kMaximumSize) == text)
            return true;
    }
    const QString copy = m_path + u".unreadable-"_s +
                         QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    if (QFile::copy(m_path, copy)) {
        SystemLog::write(u"Corvane: settings it could not read are kept in "_s + copy);
        return true;
    }
    SystemLog::write(u"Corvane: could not keep a copy of the unreadable settings in "_s + copy);
    return false;
}
