#include "platform/OwnDesktopEntry.h"

#include "platform/GioPtr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace OwnDesktopEntry {

QString id()
{
    return u"org.corvane.Corvane"_s;
}

QString userPath()
{
    return QFile::decodeName(g_get_user_data_dir()) + u"/applications/"_s + id() + u".desktop"_s;
}

QString quoteExecArgument(const QString& argument)
{
    QString quoted = u"\""_s;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return quoted + u'"';
}

QByteArray text(const QString& executable)
{
    const GKeyFilePtr file(g_key_file_new());
    const char* group = G_KEY_FILE_DESKTOP_GROUP;
    const QByteArray exec = (quoteExecArgument(executable) + u" -- %U"_s).toUtf8();
    g_key_file_set_string(file.get(), group, "Type", "Application");
    g_key_file_set_string(file.get(), group, "Name", "Corvane");
    g_key_file_set_string(file.get(), group, "GenericName", "Link Router");
    g_key_file_set_string(file.get(), group, "Comment", "Opens every link in the right browser");
    g_key_file_set_string(file.get(), group, "Exec", exec.constData());
    g_key_file_set_string(file.get(), group, "Icon", id().toUtf8().constData());
    g_key_file_set_string(file.get(), group, "Categories", "Network;WebBrowser;");
    g_key_file_set_string(file.get(), group, "MimeType",
                          "x-scheme-handler/http;x-scheme-handler/https;text/html;"
                          "application/xhtml+xml;");
    g_key_file_set_boolean(file.get(), group, "StartupNotify", TRUE);
    gsize length = 0;
    const GCharPtr data(g_key_file_to_data(file.get(), &length, nullptr));
    return QByteArray(data.get(), qsizetype(length));
}

std::optional<QString> install(const QString& executable)
{
    const QString path = userPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return u"cannot create "_s + folder;
    QSaveFile file(path);
    const QByteArray contents = text(executable);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.commit())
        return file.errorString();

    const QByteArray folderName = QFile::encodeName(folder);
    gchar* argv[] = {const_cast<gchar*>("update-desktop-database"),
                     const_cast<gchar*>(folderName.constData()), nullptr};
    GError* rawError = nullptr;
    gint status = 0;
    const bool ran = g_spawn_sync(
        nullptr, argv, nullptr,
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, nullptr, nullptr, &status, &rawError);
    const GErrorPtr error(rawError);
    if (!ran)
        return QString::fromUtf8(error->message);
    if (!g_spawn_check_wait_status(status, nullptr))
        return u"update-desktop-database failed"_s;
    return std::nullopt;
}

} // namespace OwnDesktopEntry
