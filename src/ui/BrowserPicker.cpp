// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/BrowserPicker.h"

#include "ui/AppIcon.h"
#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/LightAppearance.h"
#include "ui/MenuIconStyle.h"
#include "ui/Mnemonics.h"

#include "model/BrowserChoice.h"
#include "model/BrowserOption.h"
#include "model/Routing.h"
#include "model/Store.h"

#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The widest a row of the menu draws a name; longer ones lose their end.
constexpr int kMaxMenuTextWidth = 300;
// Between the icon and the name on the button, as the style lays a button's label out.
constexpr int kIconGap = 4;

// One style for every picker's menu, made on first use and kept with the application.
QStyle* menuStyle()
{
    static QPointer<MenuIconStyle> style;
    if (!style) {
        style = new MenuIconStyle(BrowserPicker::kIconSize);
        style->setParent(qApp);
    }
    return style;
}

// An empty image in the icon column, for the rows that name no browser.
QIcon blankIcon(qreal ratio)
{
    const int side = qCeil(BrowserPicker::kIconSize * ratio);
    QPixmap blank(side, side);
    blank.setDevicePixelRatio(ratio);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

} // namespace

BrowserPicker::BrowserPicker(Store& store, QWidget* parent)
    : QPushButton(parent), m_store(store), m_menu(new QMenu(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setIconSize(QSize(kIconSize, kIconSize));
    setAutoDefault(false);
    m_menu->setStyle(menuStyle());
    m_menu->setFont(Fonts::ui(Fonts::kControlSize));
    m_menu->setToolTipsVisible(true);
    LightAppearance::apply(m_menu);
    setMenu(m_menu);

    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        rebuildMenu();
        // The keys move on from the current row, as in a combo box's list.
        QTimer::singleShot(0, m_menu, [this] {
            const QList<QAction*> rows = m_menu->actions();
            const auto current = std::find_if(rows.cbegin(), rows.cend(),
                                              [](const QAction* row) { return row->isChecked(); });
            if (current != rows.cend() && m_menu->isVisible() && m_openedByKey)
                m_menu->setActiveAction(*current);
        });
    });
    connect(m_menu, &QMenu::triggered, this,
            [this](QAction* action) { Q_EMIT chosen(action->data().toString()); });
    connect(&m_store, &Store::browsersChanged, this, [this] {
        updateFace();
        if (m_menu->isVisible())
            rebuildMenu();
    });
    updateFace();
}

void BrowserPicker::setPurpose(const QString& purpose)
{
    m_purpose = purpose;
    updateAccessibleName();
}

void BrowserPicker::updateAccessibleName()
{
    setAccessibleName(m_purpose.isEmpty() ? m_name : tr("%1: %2").arg(m_purpose, m_name));
}

void BrowserPicker::keyPressEvent(QKeyEvent* event)
{
    // As a combo box opens its list: Return, Enter and Alt+Down as well as Space.
    const bool opens = ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                        !(event->modifiers() & ~Qt::KeypadModifier)) ||
                       (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier);
    // Opened from the keyboard, the menu starts at the current row; a pointer picks its own.
    m_openedByKey = true;
    if (opens) {
        event->accept();
        showMenu();
    } else {
        QPushButton::keyPressEvent(event);
    }
    m_openedByKey = false;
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
    const QFontMetrics metrics(m_menu->font());
    const qreal ratio = devicePixelRatioF();
    const auto addRow = [&](const QString& text, const QString& tag, const QIcon& icon,
                            qsizetype keep = 0) {
        const QString shown = menuText(metrics, text, keep);
        QAction* action = m_menu->addAction(icon, Mnemonics::escaped(shown));
        if (shown != text)
            action->setToolTip(text);
        action->setData(tag);
        action->setCheckable(true);
        action->setChecked(tag == m_selection);
        group->addAction(action);
    };
    if (!isUsable(m_store, m_selection))
        addRow(tr("Choose…"), m_selection, blankIcon(ratio));
    // A browser's profiles are shown with the browser's icon.
    QIcon icon;
    for (const BrowserOption& option : BrowserOption::list(m_store)) {
        if (option.profile.isEmpty())
            icon =
                AppIcon::icon(m_store.workspace(), option.browser.desktopEntry(), kIconSize, ratio);
        addRow(option.name, option.choice(), icon, option.profilePartLength());
    }
    m_menu->addSeparator();
    addRow(tr("Ask each time"), Routing::askId(), blankIcon(ratio));
    return m_menu;
}

QString BrowserPicker::menuText(const QFontMetrics& metrics, const QString& name, qsizetype keep)
{
    return ElidedLabel::elidedKeepingEnd(metrics, name, kMaxMenuTextWidth, keep);
}

QString BrowserPicker::displayedText() const
{
    return ElidedLabel::elidedKeepingEnd(fontMetrics(), m_name, textRoom(width()), m_keep);
}

QSize BrowserPicker::sizeHint() const
{
    // The style's size for the whole name, narrowed to the longest name shown, with room
    // before the arrow.
    QSize hint = QPushButton::sizeHint();
    const int overflow = fontMetrics().horizontalAdvance(m_name) - kMaxTextWidth;
    hint.rwidth() += kArrowGap - std::max(0, overflow);
    return hint;
}

QSize BrowserPicker::minimumSizeHint() const
{
    return sizeHint();
}

void BrowserPicker::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (m_face.isNull()) {
        option.text = Mnemonics::escaped(displayedText());
        painter.drawControl(QStyle::CE_PushButton, option);
        return;
    }
    // The button without its label, then the face image and the name centred together beside
    // the arrow, as the style places an icon and a text. The image is drawn as it is: an icon
    // handed to the style would leave an entry in Qt's pixmap cache for every picker ever shown.
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    // Laid out from the leading edge, mirrored in a right-to-left window: the arrow is at the
    // trailing edge.
    QRect label = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int indicator = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
    if (layoutDirection() == Qt::RightToLeft)
        label.setLeft(label.left() + indicator);
    else
        label.setRight(label.right() - indicator);
    if (isDown())
        label.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                        style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    const QString text = displayedText();
    const int textWidth = fontMetrics().horizontalAdvance(text);
    const int width = kIconSize + kIconGap + textWidth;
    const int left = label.left() + (label.width() - width) / 2;
    const auto visual = [&](const QRect& leftToRight) {
        return QStyle::visualRect(layoutDirection(), label, leftToRight);
    };
    painter.drawPixmap(
        visual(QRect(left, label.center().y() - kIconSize / 2 + 1, kIconSize, kIconSize)), m_face);
    // The name in its own direction, whichever the window's: a shortened name keeps its
    // ellipsis at its end.
    painter.setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    const QRect textRect =
        visual(QRect(left + kIconSize + kIconGap, label.top(), textWidth, label.height()));
    style()->drawItemText(&painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, palette(),
                          isEnabled(), text, QPalette::ButtonText);
}

void BrowserPicker::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    updateToolTip();
}

int BrowserPicker::textRoom(int width) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, width, height());
    int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width() -
               style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this) - kArrowGap;
    if (!icon().isNull())
        room -= iconSize().width() + kIconGap;
    return std::max(0, room);
}

bool BrowserPicker::isUsable(const Store& store, const QString& choice)
{
    return choice == Routing::askId() ||
           store.browser(BrowserChoice::fromString(choice).browserId).has_value();
}

void BrowserPicker::updateFace()
{
    const BrowserChoice choice = BrowserChoice::fromString(m_selection);
    if (const std::optional<Browser> browser = m_store.browser(choice.browserId)) {
        const std::optional<BrowserProfile> profile =
            choice.profile.isEmpty() ? std::nullopt : m_store.profile(*browser, choice.profile);
        m_name = profile ? BrowserChoice::displayName(browser->name(), profile->name())
                         : browser->name();
        m_keep = m_name.size() - browser->name().size();
        m_face = AppIcon::image(m_store.workspace(), browser->desktopEntry(), kIconSize,
                                devicePixelRatioF());
        setIcon(QIcon(m_face));
    } else {
        m_name = m_selection == Routing::askId() ? tr("Ask each time") : tr("Choose…");
        m_keep = 0;
        m_face = QPixmap();
        setIcon(QIcon());
    }
    setText(Mnemonics::escaped(m_name));
    updateAccessibleName();
    updateGeometry();
    updateToolTip();
}

void BrowserPicker::updateToolTip()
{
    setToolTip(displayedText() == m_name ? QString() : m_name);
}
