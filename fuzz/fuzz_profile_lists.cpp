// SPDX-License-Identifier: GPL-3.0-or-later
// Browser profile lists are files of other programs, read with whatever bytes they hold: reading
// must never crash, and every profile read must be one a rule can name and a browser can be
// started with.
#include "platform/ProfileLists.h"

#include <cstdlib>

namespace {

void check(const QList<BrowserProfile>& profiles, bool chromium)
{
    if (profiles.size() > ProfileLists::maxProfiles)
        std::abort();
    for (const BrowserProfile& profile : profiles) {
        const QString& id = profile.id();
        if (id.trimmed().isEmpty() || id.size() > 255 || profile.name().isEmpty() ||
            !profile.path().startsWith(u'/'))
            std::abort();
        for (const QChar c : QString(id + profile.name())) {
            if (c.category() == QChar::Other_Control)
                std::abort();
        }
        if (chromium && (id.contains(u'/') || id == u".." || id == u"."))
            std::abort();
        if (profile.launch() == BrowserProfile::Launch::FirefoxName && id.startsWith(u'-'))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString folder = QStringLiteral("/home/me/.config/browser");
    check(ProfileLists::fromLocalState(bytes, folder), true);
    check(ProfileLists::fromProfilesIni(bytes, folder), false);
    // Profiles passed over are never kept, and do not count towards the cap.
    const ProfileLists::Keep everyOther = [](const BrowserProfile& profile) {
        return qHash(profile.id()) % 2 == 0;
    };
    for (const bool chromium : {true, false}) {
        const QList<BrowserProfile> kept =
            chromium ? ProfileLists::fromLocalState(bytes, folder, everyOther)
                     : ProfileLists::fromProfilesIni(bytes, folder, everyOther);
        check(kept, chromium);
        for (const BrowserProfile& profile : kept) {
            if (!everyOther(profile))
                std::abort();
        }
    }
    return 0;
}
