// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"

using namespace Qt::StringLiterals;

// Completions run on the calling thread here, so a request's effects are in place when the call
// returns.
StoreFixture::StoreFixture()
    : settings(std::make_unique<QSettings>(dir.filePath(u"corvane.conf"_s), QSettings::IniFormat))
{
    workspace.completeOnOtherThread = false;
}

Store& StoreFixture::open()
{
    // The old Store is destroyed before sync() exchanges changes with the file, and only then does
    // the new one read the settings.
    store.reset();
    settings->sync();
    store = std::make_unique<Store>(workspace, *settings);
    return *store;
}

QVariant StoreFixture::stored(const QString& key) const
{
    const QSettings reader(dir.filePath(u"corvane.conf"_s), QSettings::IniFormat);
    return reader.value(key);
}
