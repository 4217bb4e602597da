// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/RecentLinksMenu.h"

#include "intake/Router.h"
#include "model/BrowserOption.h"
#include "model/LinkText.h"
#include "model/Store.h"
#include "model/StoreOwner.h"
#include "ui/AppIcon.h"
#include "ui/BrowserPicker.h"
#include "ui/Mnemonics.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QSet>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// As the style draws a menu's icons.
constexpr int kIconSize = 16;

// The port an address bar leaves out of a link with `scheme`.
int defaultPort(const QString& scheme)
{
    if (scheme == u"http"_s)
        return 80;
    if (scheme == u"https"_s)
        return 443;
    return -1;
}

// Decoded text with what would not show, or would reorder the text around it, escaped again:
// control and format characters (bidirectional overrides, zero-width spaces), line and paragraph
// separators.
QString visible(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            shown += QString::fromLatin1(QUrl::toPercentEncoding(character));
            break;
        default:
            shown += character;
        }
    }
    return shown;
}

// Whether a label of a host shown in Unicode could pass for another name, as address bars judge
// it: letters of two scripts in one label (a Cyrillic "а" among Latin ones), other than Han with
// the Japanese or Korean scripts or Latin, or a label all of Cyrillic or Greek, whose letters
// mimic Latin ones, under a top-level domain of another script.
bool mayPassForAnother(const QString& host)
{
    const QStringList labels = host.split(u'.');
    const auto scriptsOf = [](const QString& label) {
        QSet<QChar::Script> scripts;
        for (const char32_t c : label.toUcs4()) {
            const QChar::Script script = QChar::script(c);
            if (script != QChar::Script_Common && script != QChar::Script_Inherited)
                scripts.insert(script);
        }
        return scripts;
    };
    const QSet<QChar::Script> top = scriptsOf(labels.last());
    for (const QString& label : labels) {
        QSet<QChar::Script> scripts = scriptsOf(label);
        if (scripts.size() == 1) {
            const QChar::Script script = *scripts.cbegin();
            if ((script == QChar::Script_Cyrillic || script == QChar::Script_Greek) &&
                !top.contains(script))
                return true;
            continue;
        }
        for (const QChar::Script together :
             {QChar::Script_Han, QChar::Script_Hiragana, QChar::Script_Katakana,
              QChar::Script_Hangul, QChar::Script_Bopomofo, QChar::Script_Latin})
            scripts.remove(together);
        if (!scripts.isEmpty())
            return true;
    }
    return false;
}

// A web link written with the host the browser opens, read as the rules read it (LinkText): a
// backslash or an "@" that QUrl reads otherwise cannot put another host in the label.
QString withBrowsersHost(const QString& link)
{
    const LinkText read = LinkText::read(link);
    if (read.kind() != LinkText::Kind::Web)
        return link;
    const QString& text = read.text();
    const QStringView rest = read.afterAuthority();
    QStringView authority =
        QStringView(text).first(text.size() - rest.size()).sliced(read.scheme().size() + 1);
    authority = authority.sliced(authority.lastIndexOf(u'@') + 1);
    const qsizetype colon = authority.lastIndexOf(u':');
    const QStringView port =
        colon > authority.lastIndexOf(u']') ? authority.sliced(colon) : QStringView();
    qsizetype pathEnd = 0;
    while (pathEnd < rest.size() && rest.at(pathEnd) != u'?' && rest.at(pathEnd) != u'#')
        ++pathEnd;
    const QString path = rest.first(pathEnd).toString().replace(u'\\', u'/');
    return read.scheme() + u"://"_s + read.host() + port + path + rest.sliced(pathEnd);
}

} // namespace

RecentLinksMenu::RecentLinksMenu(StoreOwner& stores, QMenu* menu)
    : QObject(menu), m_stores(stores), m_menu(menu)
{
    connect(m_menu, &QMenu::aboutToShow, this, &RecentLinksMenu::rebuild);
}

QString RecentLinksMenu::label(const QString& link)
{
    // As an address bar shows it: the host in Unicode where Qt deems that safe, an IPv6 host in
    // brackets, a port unless the scheme's own, the path decoded; a local file as its path.
    const QUrl url(withBrowsersHost(link));
    QString text = link;
    if (url.isLocalFile()) {
        text = visible(url.toLocalFile());
    } else if (!url.host().isEmpty()) {
        QUrl::FormattingOptions parts =
            QUrl::RemoveScheme | QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment;
        if (url.port() == defaultPort(url.scheme()))
            parts |= QUrl::RemovePort;
        // Without the "//" before the host, which stays in its ASCII form where its Unicode
        // one could pass for another name.
        text = url.toDisplayString(parts).mid(2);
        if (const QString host = url.host(); mayPassForAnother(host) && text.startsWith(host))
            text.replace(0, host.size(), url.host(QUrl::EncodeUnicode));
        text = visible(text);
    }
    if (text.size() <= kLabelLength)
        return text;
    qsizetype head = (kLabelLength - 1) * 2 / 3;
    qsizetype tail = kLabelLength - 1 - head;
    // Never half of a character beyond the 16-bit range, such as an emoji.
    if (text.at(head - 1).isHighSurrogate())
        --head;
    if (text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.first(head) + u'…' + text.last(tail);
}

void RecentLinksMenu::rebuild()
{
    for (QAction* action : std::as_const(m_actions)) {
        m_menu->removeAction(action);
        // A submenu owns its own action.
        if (QMenu* submenu = action->menu())
            delete submenu;
        else
            delete action;
    }
    m_actions.clear();
    // No Store yet means no link routed yet.
    if (!m_stores.hasStore())
        return;
    Store& store = m_stores.store();
    const QList<RecentLinks::Entry> entries = store.linkHandling().recentLinks().entries();
    if (entries.isEmpty())
        return;

    QAction* next = m_menu->actions().value(1);
    const auto insert = [&](QAction* action) {
        m_menu->insertAction(next, action);
        m_actions.append(action);
    };
    const auto insertSeparator = [&] {
        auto* separator = new QAction(m_menu);
        separator->setSeparator(true);
        insert(separator);
    };
    insertSeparator();
    auto* heading = new QAction(tr("Recent links"), m_menu);
    heading->setEnabled(false);
    insert(heading);
    const QList<BrowserOption> options = BrowserOption::list(store);
    // One icon per browser, drawn once for every submenu; its profiles show it too.
    QHash<QString, QIcon> icons;
    for (const BrowserOption& option : options) {
        if (!icons.contains(option.browser.id()))
            icons.insert(option.browser.id(),
                         AppIcon::icon(store.workspace(), option.browser.desktopEntry(), kIconSize,
                                       m_menu->devicePixelRatioF()));
    }
    for (const RecentLinks::Entry& entry : entries) {
        auto* submenu = new QMenu(Mnemonics::escaped(label(entry.meant)), m_menu);
        submenu->setToolTip(entry.link);
        submenu->setToolTipsVisible(true);
        submenu->addAction(tr("Open in"))->setEnabled(false);
        const QFontMetrics metrics(submenu->font());
        for (const BrowserOption& option : options) {
            const QString shown =
                BrowserPicker::menuText(metrics, option.name, option.profilePartLength());
            QAction* open =
                submenu->addAction(icons.value(option.browser.id()), Mnemonics::escaped(shown));
            if (shown != option.name)
                open->setToolTip(option.name);
            connect(open, &QAction::triggered, this,
                    [this, link = entry.link, browser = option.browser, profile = option.profile] {
                        Router::openIn(m_stores.store(), Router::parseLink(link), browser, profile);
                    });
        }
        submenu->addSeparator();
        QAction* copy = submenu->addAction(tr("Copy Link"));
        connect(copy, &QAction::triggered, this,
                [link = entry.link] { QGuiApplication::clipboard()->setText(link); });
        insert(submenu->menuAction());
    }
    insertSeparator();
}
