// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class DesktopEntry;

// The default-browser settings some desktops keep besides mimeapps.list, read and written as
// `xdg-settings` does: on Plasma kdeglobals [General] BrowserApplication, on XFCE helpers.rc
// WebBrowser with a matching X-XFCE-Helper entry. The running desktop is the one
// XDG_CURRENT_DESKTOP names when the value is made.
class DesktopBrowserSettings final {
public:
    DesktopBrowserSettings();

    // One such setting: where it lives, whether the running desktop reads it, and its value
    // (nothing when unset).
    struct Value {
        QString place;
        bool read = false;
        std::optional<QString> value;
    };
    // Plasma's and XFCE's settings, in that order.
    QList<Value> values() const;
    // Whether a value of such a setting names `entry`: its desktop-file ID (with or without
    // ".desktop"), or "!COMMAND" running one of its programs.
    static bool names(const QString& value, const DesktopEntry& entry);

    // Whether every such setting of the running desktop that holds a value names `entry`. An
    // unset value does not disagree: the desktop then follows mimeapps.list.
    bool agreeWith(const DesktopEntry& entry) const;
    // Names `entry` as the web browser in every such setting of the running desktop. Returns an
    // error description when a setting could not be written.
    std::optional<QString> setBrowser(const DesktopEntry& entry) const;
    // What setBrowser(entry) would replace: each setting of the running desktop that holds a
    // value naming another program, by its ReplacedBrowsers key.
    QMap<QString, QString> replacedBy(const DesktopEntry& entry) const;
    // Gives back each setting that names `own`: its remembered value, or where nothing usable is
    // remembered (Corvane itself; on Plasma, a program no longer installed) and the running
    // desktop reads it, `fallback` (when there is one). A setting
    // that names another program is left as it is. Returns an error description when a setting
    // could not be written.
    std::optional<QString> restore(const QMap<QString, QString>& remembered,
                                   const DesktopEntry& own,
                                   const std::optional<DesktopEntry>& fallback) const;

    // The value of [General] BrowserApplication in a kdeglobals text (also when written with a
    // KDE flag such as "BrowserApplication[$e]"); nothing when unset or empty.
    static std::optional<QString> kdeBrowser(const QByteArray& kdeglobals);
    // The kdeglobals text with [General] BrowserApplication set to `value`, every other line kept.
    static QByteArray withKdeBrowser(const QByteArray& kdeglobals, const QString& value);
    // The value of WebBrowser in a helpers.rc text; nothing when unset or empty.
    static std::optional<QString> xfceBrowser(const QByteArray& helpersRc);
    // The helpers.rc text with WebBrowser set to `helper`, every other line kept.
    static QByteArray withXfceBrowser(const QByteArray& helpersRc, const QString& helper);

private:
    static std::optional<QString> setKdeBrowser(const QString& value);
    static std::optional<QString> setXfceBrowser(const QString& helper);
    // Names `entry` as XFCE's web browser, through a helper entry of its own.
    static std::optional<QString> setXfceEntry(const DesktopEntry& entry);

    bool m_plasma = false;
    bool m_xfce = false;
};
