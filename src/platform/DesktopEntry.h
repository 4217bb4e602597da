// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

typedef struct _GDesktopAppInfo GDesktopAppInfo;
typedef struct _GList GList;

// One installed desktop entry, as GIO reads it. Cheap to copy; the entry's file is read once,
// when the value is made.
class DesktopEntry final {
public:
    // The entry in the file at `path`; nothing when GIO cannot load it (missing, not
    // Type=Application, Hidden, or its program is not installed).
    static std::optional<DesktopEntry> atPath(const QString& path);
    // The installed entry with this application ID ("firefox" for firefox.desktop).
    static std::optional<DesktopEntry> withId(const QString& id);
    // Every installed entry, NoDisplay ones included.
    static QList<DesktopEntry> all();
    // The entries that handle `contentType` ("x-scheme-handler/https"), in GIO's order.
    static QList<DesktopEntry> forType(const QString& contentType);
    // GIO's default handler of `scheme`, or nothing.
    static std::optional<DesktopEntry> defaultForScheme(const QString& scheme);

    // The application ID: the desktop-file ID without ".desktop".
    QString id() const;
    // The absolute path of the entry's file (for a copy made by withArguments(), of the file it
    // was made from).
    QString path() const;
    // The localized Name, else the GenericName, else the file name without ".desktop".
    QString displayName() const;
    // The Icon value as written (a theme icon name or an absolute path); empty when absent.
    QString icon() const;
    // NoDisplay=true: the entry is meant for helpers, not the menus.
    bool isNoDisplay() const;
    // Whether menus show it (not NoDisplay, and shown on the running desktop).
    bool shouldShow() const;
    // The absolute, symlink-resolved programs of its TryExec and Exec keys that exist.
    QStringList programs() const;
    // The script Exec hands its program (an interpreter): "/opt/x/main.py" of
    // "python3 /opt/x/main.py %U"; empty when there is none.
    QString script() const;

    // A copy of this entry for one launch, its Exec line passing `arguments` just before the link
    // (ExecLine) and never D-Bus activated, so that they reach the program. GIO knows the copy by
    // no file; it keeps this entry's ID and path. Nothing when the file cannot be read again or
    // its Exec line cannot take them.
    std::optional<DesktopEntry> withArguments(const QStringList& arguments) const;

    GDesktopAppInfo* info() const { return m_info.get(); }

private:
    explicit DesktopEntry(GDesktopAppInfo* adopted);
    static std::optional<DesktopEntry> adopt(GDesktopAppInfo* info);
    static QList<DesktopEntry> adoptList(GList* list);

    std::shared_ptr<GDesktopAppInfo> m_info;
    QString m_copiedFrom;
};
