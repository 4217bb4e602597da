// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeWorkspace.h"
#include "model/Store.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

// A fake workspace and a throw-away settings file, and a Store over both on demand.
struct StoreFixture {
    StoreFixture();

    // A new Store reading the settings file as it is now.
    Store& open();
    // The settings file as another process would read it.
    QVariant stored(const QString& key) const;

    QTemporaryDir dir;
    FakeWorkspace workspace;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<Store> store;
};
