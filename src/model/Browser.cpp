// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Browser.h"

#include <utility>

// Builds a browser and hashes it over the three fields its equality compares, so equal browsers
// hash alike.
Browser::Browser(QString id, QString name, QUrl desktopEntry)
    : m_id(std::move(id)), m_name(std::move(name)), m_desktopEntry(std::move(desktopEntry))
{}

size_t qHash(const Browser& browser, size_t seed) noexcept
{
    return qHashMulti(seed, browser.id(), browser.name(), browser.desktopEntry());
}
