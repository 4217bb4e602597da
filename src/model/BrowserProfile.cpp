/*
 * Turns a browser profile into the command-line arguments that start its browser in it, and hashes
 * a profile over the four fields its constructor fills.
 */
#include "model/BrowserProfile.h"

#include <utility>

using namespace Qt::StringLiterals;

BrowserProfile::BrowserProfile(QString id, QString name, Launch launch, QString path)
    : m_id(std::move(id)), m_name(std::move(name)), m_launch(launch), m_path(std::move(path))
{}

QStringList BrowserProfile::launchArguments() const
{
    switch (m_launch) {
    case Launch::ChromiumDirectory:
        return {u"--profile-directory="_s + m_id};
    case Launch::FirefoxName:
        return {u"-P"_s, m_id};
    case Launch::FirefoxPath:
        break;
    }
    // FirefoxPath breaks out to here: the path, not the ID, picks the profile.
    return {u"--profile"_s, m_path};
}

size_t qHash(const BrowserProfile& profile, size_t seed) noexcept
{
    return qHashMulti(seed, profile.id(), profile.name(), int(profile.launch()), profile.path());
}
