#include "shell/RecentLinksMenu.h"

#include "intake/Router.h"
#include "model/BrowserChoice.h"
#include "model/Store.h"
#include "model/StoreOwner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QString literal(QString text)
{
    return text.replace(u'&', u"&&"_s);
}

} // namespace

RecentLinksMenu::RecentLinksMenu(StoreOwner& stores, QMenu* menu)
    : QObject(menu), m_stores(stores), m_menu(menu)
{
    connect(m_menu, &QMenu::aboutToShow, this, &RecentLinksMenu::rebuild);
}

QString RecentLinksMenu::label(const QString& link)
{
    const QUrl url(link);
    const QString text = url.host().isEmpty() ? link : url.host() + url.path();
    if (text.size() <= kLabelLength)
        return text;
    const qsizetype head = (kLabelLength - 1) * 2 / 3;
    return text.first(head) + u'…' + text.last(kLabelLength - 1 - head);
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

    QAction* first = m_menu->actions().value(0);
    const auto insert = [&](QAction* action) {
        m_menu->insertAction(first, action);
        m_actions.append(action);
    };
    auto* heading = new QAction(tr("Recent Links"), m_menu);
    heading->setEnabled(false);
    insert(heading);
    for (const RecentLinks::Entry& entry : entries) {
        auto* submenu = new QMenu(literal(label(entry.meant)), m_menu);
        submenu->setToolTip(entry.link);
        submenu->addAction(tr("Open in"))->setEnabled(false);
        const auto addOpen = [&](const QString& name, const Browser& browser,
                                 const QString& profile) {
            QAction* open = submenu->addAction(literal(name));
            connect(open, &QAction::triggered, this, [this, link = entry.link, browser, profile] {
                Router::openIn(m_stores.store(), Router::parseLink(link), browser, profile);
            });
        };
        for (const Browser& browser : store.browsers()) {
            addOpen(browser.name(), browser, QString());
            for (const BrowserProfile& profile : store.profiles(browser))
                addOpen(BrowserChoice::displayName(browser.name(), profile.name()), browser,
                        profile.id());
        }
        submenu->addSeparator();
        QAction* copy = submenu->addAction(tr("Copy Link"));
        connect(copy, &QAction::triggered, this,
                [link = entry.link] { QGuiApplication::clipboard()->setText(link); });
        insert(submenu->menuAction());
    }
    auto* separator = new QAction(m_menu);
    separator->setSeparator(true);
    insert(separator);
}
