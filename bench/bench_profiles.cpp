// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the largest browser profile lists Corvane accepts: a Chromium "Local State" just under
// its size cap with 150,000 profiles, and a Firefox "profiles.ini" just under its cap, filled with
// groups. Prints the time of one read of each, in a throw-away home.
#include "platform/BrowserProfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Makes the missing parent folders first, since opening a QFile does not create them. A failure is
// only printed and the run goes on, so the figures count only if stderr stayed quiet.
void write(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) < 0)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Every id gets an info_cache entry but only the even ones are in profiles_order: 4 entries give
// the order "0","2" and a cache of "0" to "3".
QByteArray hugeLocalState(int entries)
{
    QByteArray text = R"({"profile":{"profiles_order":[)";
    for (int i = 0; i < entries; i += 2)
        text += (i ? ",\"" : "\"") + QByteArray::number(i) + '"';
    text += R"(],"info_cache":{)";
    for (int i = 0; i < entries; ++i)
        text += (i ? ",\"" : "\"") + QByteArray::number(i) + R"(":{"name":"a"})";
    return text + "}}}";
}

// Returns before the group that would pass the limit, so the result never exceeds it. Group 0
// takes 19 bytes: a limit of 40 yields two groups, 38 bytes.
QByteArray hugeProfilesIni(qint64 limit)
{
    QByteArray text;
    for (int i = 0;; ++i) {
        const QByteArray group =
            "[Profile" + QByteArray::number(i) + "]\nPath=p" + QByteArray::number(i) + '\n';
        if (text.size() + group.size() > limit)
            return text;
        text += group;
    }
}

void time(const char* what, const QString& desktopId, const QString& program, int reads)
{
    for (int i = 0; i < reads; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Taking the size here ends the search before the timer is read below, so printing is not
        // timed.
        const qsizetype found = BrowserProfiles::find(desktopId, {program, u"%U"_s}).size();
        std::printf("%-40s read %d: %8.1f ms, %lld profiles\n", what, i + 1,
                    double(timer.nsecsElapsed()) / 1e6, static_cast<long long>(found));
    }
}

} // namespace

int main()
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // Both are set before the first search, as an inherited XDG_CONFIG_HOME would still name the
    // real configuration folder.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + u"/.config"_s));

    QByteArray localState;
    // Rebuilds the text with 1000 fewer profiles until it fits the cap.
    for (int entries = 150000;; entries -= 1000) {
        localState = hugeLocalState(entries);
        if (localState.size() <= BrowserProfiles::maxLocalStateSize) {
            std::printf("Local State: %lld bytes, %d profiles\n",
                        static_cast<long long>(localState.size()), entries);
            break;
        }
    }
    write(home.path() + u"/.config/google-chrome/Local State"_s, localState);
    const QByteArray ini = hugeProfilesIni(BrowserProfiles::maxProfilesIniSize);
    // Each group holds exactly one '[', so this counts groups.
    std::printf("profiles.ini: %lld bytes, %lld groups\n", static_cast<long long>(ini.size()),
                static_cast<long long>(ini.count('[')));
    write(home.path() + u"/.mozilla/firefox/profiles.ini"_s, ini);
    // A few real profiles, so that the folder checks find something.
    for (int i = 0; i < 100; i += 10) {
        // Ten folders per browser: 0, 9970 up to 89730 here, p0, p970 up to p8730 below. The
        // numbers must stay under the generated counts to match listed profiles.
        QDir().mkpath(home.path() + u"/.config/google-chrome/"_s + QString::number(i * 997));
        QDir().mkpath(home.path() + u"/.mozilla/firefox/p"_s + QString::number(i * 97));
    }

    time("Chromium Local State", u"google-chrome"_s, u"google-chrome-stable"_s, 2);
    time("Firefox profiles.ini", u"firefox"_s, u"firefox"_s, 2);
    return 0;
}
