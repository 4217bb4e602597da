#include "model/SettingsFile.h"

#include "model/SystemLog.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QSet>
#include <QSettings>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

std::optional<QByteArray> bytesValue(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (value.metaType().id() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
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
            section = QString::fromUtf8(line.mid(1, line.indexOf(']') - 1));
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            return true;
        QString key = QString::fromUtf8(line.left(equals).trimmed());
        if (!section.isEmpty() && section != u"General"_s)
            key = section + u'/' + key;
        if (seen.contains(key) || !read.contains(key))
            return true;
        seen.insert(key);
    }
    return false;
}

} // namespace

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

StoredSettings SettingsFile::read() const
{
    StoredSettings stored;
    const QFileInfo info(m_path);
    if (!info.exists())
        return stored;
    if (info.size() > kMaximumSize || !info.isFile()) {
        stored.damaged = true;
        return stored;
    }
    const QSettings settings(m_path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        stored.damaged = true;

    const QVariant defaultValue = settings.value(kDefaultKey);
    if (defaultValue.metaType().id() == QMetaType::QString)
        stored.defaultBrowserId = defaultValue.toString();
    else if (defaultValue.isValid())
        stored.damaged = true;
    const QVariant profileValue = settings.value(kDefaultProfileKey);
    if (profileValue.metaType().id() == QMetaType::QString)
        stored.defaultBrowserProfile = profileValue.toString();
    else if (profileValue.isValid())
        stored.damaged = true;

    if (settings.contains(kAppKey)) {
        if (const std::optional<QByteArray> bytes = bytesValue(settings, kAppKey))
            stored.appRules = AppRule::decodeList(*bytes);
        stored.damaged |= !stored.appRules;
    }
    if (settings.contains(kSiteKey)) {
        if (const std::optional<QByteArray> bytes = bytesValue(settings, kSiteKey))
            stored.siteRules = SiteRule::decodeList(*bytes);
        stored.damaged |= !stored.siteRules;
    }

    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || hasUnreadLines(file.readAll(), settings.allKeys()))
        stored.damaged = true;
    return stored;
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
    if (read().damaged)
        keepUnreadableCopy();
    const QFileInfo info(m_path);
    if (info.exists() && !info.isFile())
        return Result<>::failure(m_path + u" is not a file"_s);
    QSettings settings(m_path, QSettings::IniFormat);
    for (const Value& value : values) {
        if (value.value)
            settings.setValue(value.key, *value.value);
        else
            settings.remove(value.key);
    }
    // QSettings replaces the file atomically and reports a write that failed.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return Result<>::failure(u"cannot write "_s + m_path);
    return success();
}

void SettingsFile::keepUnreadableCopy() const
{
    QFile current(m_path);
    if (!current.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = current.read(kMaximumSize);
    // Once for each damaged text: a copy that holds it already is enough.
    const QFileInfo info(m_path);
    const QDir folder = info.absoluteDir();
    for (const QString& name :
         folder.entryList({info.fileName() + u".unreadable-*"_s}, QDir::Files)) {
        QFile kept(folder.filePath(name));
        if (kept.size() == text.size() && kept.open(QIODevice::ReadOnly) &&
            kept.read(kMaximumSize) == text)
            return;
    }
    const QString copy = m_path + u".unreadable-"_s +
                         QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    if (QFile::copy(m_path, copy))
        SystemLog::write(u"Corvane: settings it could not read are kept in "_s + copy);
    else
        SystemLog::write(u"Corvane: could not keep a copy of the unreadable settings in "_s + copy);
}
