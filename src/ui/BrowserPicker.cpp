#include "ui/BrowserPicker.h"

#include "ui/AppIcon.h"
#include "ui/LightAppearance.h"
#include "ui/MenuIconStyle.h"

#include "model/BrowserChoice.h"
#include "model/Store.h"

#include <QActionGroup>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

// Menu and button texts treat "&" as a mnemonic marker; names are shown as written.
QString literal(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'&', u"&&"_s);
    return escaped;
}

} // namespace

BrowserPicker::BrowserPicker(Store& store, QWidget* parent)
    : QPushButton(parent), m_store(store), m_menu(new QMenu(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setIconSize(QSize(kIconSize, kIconSize));
    setAutoDefault(false);
    auto* style = new MenuIconStyle(kIconSize);
    style->setParent(m_menu);
    m_menu->setStyle(style);
    LightAppearance::apply(m_menu);
    setMenu(m_menu);

    connect(m_menu, &QMenu::aboutToShow, this, &BrowserPicker::rebuildMenu);
    connect(m_menu, &QMenu::triggered, this,
            [this](QAction* action) { Q_EMIT chosen(action->data().toString()); });
    connect(&m_store, &Store::browsersChanged, this, [this] {
        updateFace();
        if (m_menu->isVisible())
            rebuildMenu();
    });
    updateFace();
}

void BrowserPicker::setSelection(const QString& choice)
{
    if (choice == m_selection)
        return;
    m_selection = choice;
    updateFace();
}

QMenu* BrowserPicker::rebuildMenu()
{
    m_menu->clear();
    qDeleteAll(m_menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    auto* group = new QActionGroup(m_menu);
    group->setExclusive(true);
    const auto addRow = [&](const QString& text, const QString& tag) {
        QAction* action = m_menu->addAction(literal(text));
        action->setData(tag);
        action->setCheckable(true);
        action->setChecked(tag == m_selection);
        group->addAction(action);
        return action;
    };
    if (!m_store.browser(BrowserChoice::fromString(m_selection).browserId))
        addRow(tr("Choose…"), m_selection);
    const qreal ratio = devicePixelRatioF();
    for (const Browser& browser : m_store.browsers()) {
        const QIcon icon =
            AppIcon::icon(m_store.workspace(), browser.desktopEntry(), kIconSize, ratio);
        addRow(browser.name(), browser.id())->setIcon(icon);
        for (const BrowserProfile& profile : m_store.profiles(browser))
            addRow(BrowserChoice::displayName(browser.name(), profile.name()),
                   BrowserChoice{browser.id(), profile.id()}.toString())
                ->setIcon(icon);
    }
    return m_menu;
}

void BrowserPicker::updateFace()
{
    const BrowserChoice choice = BrowserChoice::fromString(m_selection);
    if (const std::optional<Browser> browser = m_store.browser(choice.browserId)) {
        const std::optional<BrowserProfile> profile =
            choice.profile.isEmpty() ? std::nullopt : m_store.profile(*browser, choice.profile);
        setText(literal(profile ? BrowserChoice::displayName(browser->name(), profile->name())
                                : browser->name()));
        setIcon(AppIcon::icon(m_store.workspace(), browser->desktopEntry(), kIconSize,
                              devicePixelRatioF()));
    } else {
        setText(tr("Choose…"));
        setIcon(QIcon());
    }
}
