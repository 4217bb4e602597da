// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// A link as a desktop or an application handed it over, read once: what kind of link it is, the
// host routing decides on, and the exact text the browser gets.
//
// The browser gets the link as it was clicked. Only what cannot stand in a URL at all is
// percent-encoded: spaces, control characters and non-ASCII characters (as UTF-8), with an
// internationalised host written in its ASCII form. An existing escape, a lone "%", a backslash
// and every other character stay as they are, so the browser reads the same link the sender
// wrote. Tabs and line breaks inside a URL are removed, and white space around the text trimmed,
// as browsers do. The text never begins with "-", so no program can read it as an option.
class LinkText final {
public:
    enum class Kind {
        Web,        // http or https with a host browsers open: routed by the rules
        File,       // a file: URL or an absolute path (given as a file: URL) on this machine
        Other,      // a URL of another scheme, handed to a browser as it is
        Empty,      // nothing but white space: nothing to open
        TooLong,    // longer than kMaxLength: not opened
        NotALink,   // text with no scheme that is no absolute path either: not opened
        RemoteFile, // a file: URL naming another host, which is no local file: not opened
    };

    // The longest text handed to a browser: the most Linux passes as one program argument
    // (MAX_ARG_STRLEN, 128 KiB with the terminating NUL). Browsers themselves take up to about
    // 2 MB, but a longer argument cannot even reach them.
    static constexpr qsizetype kMaxLength = 128 * 1024 - 1;

    static LinkText read(QStringView given);

    Kind kind() const { return m_kind; }
    bool canOpen() const
    {
        return m_kind == Kind::Web || m_kind == Kind::File || m_kind == Kind::Other;
    }
    // The text to hand to the browser, as one argument; empty for Empty and TooLong.
    const QString& text() const { return m_text; }
    // For Web: the host browsers connect to, as routing compares it (ASCII, lower case, no
    // trailing dot). Empty for every other kind.
    const QString& host() const { return m_host; }
    // For Web: what follows the host and port in text(), the path, query and fragment as they
    // stand. Empty for every other kind.
    QStringView afterAuthority() const
    {
        return m_kind == Kind::Web ? QStringView(m_text).sliced(m_authorityEnd) : QStringView();
    }
    // The scheme in lower case ("file" for an absolute path), empty when the text has none.
    const QString& scheme() const { return m_scheme; }
    // A URL of any scheme or an absolute path: what a command line takes for a link unasked.
    bool isUrl() const { return canOpen() && !m_scheme.isEmpty(); }
    // The length of the text given, before anything was trimmed or encoded.
    qsizetype givenLength() const { return m_givenLength; }
    // The start of the link for a log line: at most 200 characters, control characters shown
    // as "?".
    const QString& excerpt() const { return m_excerpt; }

private:
    LinkText() = default;

    Kind m_kind = Kind::Empty;
    QString m_text;
    QString m_host;
    QString m_scheme;
    QString m_excerpt;
    qsizetype m_givenLength = 0;
    qsizetype m_authorityEnd = 0;
};
