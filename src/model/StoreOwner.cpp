// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/StoreOwner.h"

#include "model/Store.h"

#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

// Both store() forms end in create() while there is no Store. Once one exists, the plain form
// returns it without scanning again, and the other hands it the new scan.
StoreOwner::StoreOwner(Workspace& workspace) : StoreOwner(workspace, userSettingsPath()) {}

StoreOwner::StoreOwner(Workspace& workspace, QString settingsPath)
    : m_workspace(workspace), m_settingsPath(std::move(settingsPath))
{}

// The Store goes before the settings it writes to.
StoreOwner::~StoreOwner()
{
    m_store.reset();
}

Store& StoreOwner::store()
{
    if (!m_store)
        create(BrowserScan::of(m_workspace));
    return *m_store;
}

Store& StoreOwner::store(const BrowserScan& scan)
{
    if (m_store)
        m_store->apply(scan);
    else
        create(scan);
    return *m_store;
}

// Runs only while m_store is null: replacing m_settings under a live Store would destroy the
// settings it still uses.
void StoreOwner::create(const BrowserScan& scan)
{
    m_settings = std::make_unique<QSettings>(m_settingsPath, QSettings::IniFormat);
    m_store = std::make_unique<Store>(m_workspace, *m_settings, scan);
    // m_follows is read only here, so setting it later does not reach an existing Store.
    if (m_follows)
        m_store->followSettingsFile();
}

QString StoreOwner::userSettingsPath()
{
    // QSettings' own user-scope name would end in ".ini".
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/corvane/corvane.conf"_s;
}
