// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "workspace/DefaultBrowserSetting.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class HandlerCache;

// Every place a freedesktop session reads the default web browser from, and what each names
// (Workspace::defaultBrowserSettings):
//
// - mimeapps.list, for each type a default web browser handles (MimeAppsDefaults);
// - GIO's default for http and https (what GIO programs open a link with);
// - Plasma's BrowserApplication and XFCE's WebBrowser (DesktopBrowserSettings), read only on
//   their own desktop;
// - `xdg-settings get default-web-browser`, when xdg-settings is installed (what xdg-open and
//   scripts go by);
// - $BROWSER, which terminal programs try first; it lives in the environment of the process that
//   asks, and only the user can change it.
namespace DefaultBrowserPlaces {

// The types a default web browser is the handler of, as `xdg-settings set default-web-browser`
// sets them: the web schemes and the web page types.
QStringList webTypes();

QList<DefaultBrowserSetting> read(HandlerCache& handlers);

// What xdg-settings printed, as a setting: a desktop-file ID, or nothing.
DefaultBrowserSetting xdgSettingsAnswer(const QByteArray& output);
// $BROWSER's value as a setting: a list of commands separated by ':', of which the first that
// runs is used; it names Corvane when that first one is corvane (by name or by path).
DefaultBrowserSetting browserVariable(const std::optional<QString>& value);

} // namespace DefaultBrowserPlaces
