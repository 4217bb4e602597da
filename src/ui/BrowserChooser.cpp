// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/BrowserChooser.h"

#include "ui/AppIcon.h"
#include "ui/ChooserRow.h"
#include "ui/Fonts.h"
#include "ui/LightAppearance.h"
#include "ui/Mnemonics.h"
#include "ui/Palette.h"
#include "ui/TextLabel.h"

#include "model/BrowserOption.h"
#include "model/Store.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Keys 1 to 9 choose the first nine rows, 0 the tenth.
constexpr int kKeyedRows = 10;
// Inside a row, between its edge and its key; the heading is indented as much, so its text
// starts where the keys do.
constexpr int kRowPadding = ChooserRow::kPadding;

QString keyOf(qsizetype index)
{
    return index < kKeyedRows ? QString::number((index + 1) % 10) : QString();
}

// Screen readers meet the chooser as a dialog, named by its heading.
QAccessibleInterface* accessibleChooser(const QString& className, QObject* object)
{
    if (className == u"BrowserChooser"_s && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    return nullptr;
}

// Whether `event` is the check box's letter, with Alt or alone: nothing else in the chooser takes
// a letter.
bool rememberKey(const QKeyEvent& event, const QString& text)
{
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    if (mnemonic.isEmpty())
        return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (modifiers == Qt::NoModifier || modifiers == Qt::AltModifier) &&
           int(mnemonic[0].key()) == event.key();
}

} // namespace

BrowserChooser::BrowserChooser(Store& store, const QString& host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(accessibleChooser);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    LightAppearance::apply(this);
    setFont(Fonts::ui(13));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Open Link In"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(2);
    const QFont headingFont = Fonts::ui(11, QFont::DemiBold);
    // A host keeps both its ends: where it starts and the domain it belongs to. The heading as a
    // whole stays within the widest text, the words around the host included.
    const QFontMetrics headingMetrics(headingFont);
    const QString around = tr("Open %1 in");
    const QString shownHost = headingMetrics.elidedText(
        host, Qt::ElideMiddle,
        kMaximumTextWidth - headingMetrics.horizontalAdvance(around.arg(QString())));
    const QString headingText = host.isEmpty() ? tr("Open the link in") : around.arg(shownHost);
    auto* heading = new TextLabel(headingText, headingFont, Palette::muted(), this);
    heading->setContentsMargins(kRowPadding, 0, kRowPadding, 0);
    layout->addWidget(heading);
    setAccessibleName(host.isEmpty() ? headingText : around.arg(host));
    m_waiting = new TextLabel(QString(), Fonts::ui(11), Palette::muted(), this);
    m_waiting->setContentsMargins(kRowPadding, 0, kRowPadding, 2);
    m_waiting->hide();
    layout->addWidget(m_waiting);

    const qreal ratio = devicePixelRatioF();
    // A browser's profiles are shown with the browser's icon.
    QIcon icon;
    for (const BrowserOption& option : BrowserOption::list(store)) {
        if (option.profile.isEmpty())
            icon = AppIcon::icon(store.workspace(), option.browser.desktopEntry(),
                                 ChooserRow::kIconSize, ratio);
        const qsizetype index = m_rows.size();
        auto* row = new ChooserRow(icon, option.name, keyOf(index), kMaximumTextWidth,
                                   option.profilePartLength(), this);
        connect(row, &ChooserRow::clicked, this, [this, index] { choose(index); });
        layout->addWidget(row);
        m_rows.append(row);
        m_choices.append(option.choice());
    }
    if (m_rows.isEmpty())
        layout->addWidget(
            new TextLabel(tr("No browser is installed."), Fonts::ui(13), Palette::ink(), this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(kRowPadding, 6, 0, 0);
    footer->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(false); });
    footer->addWidget(m_cancel);
    layout->addLayout(footer);
}

void BrowserChooser::offerToRememberSite(const QString& domain)
{
    offerToRemember(tr("&Always open %1 in the chosen browser").arg(Mnemonics::escaped(domain)));
}

void BrowserChooser::offerToRememberApp(const QString& name)
{
    offerToRemember(
        tr("&Always open links from %1 in the chosen browser").arg(Mnemonics::escaped(name)));
}

void BrowserChooser::offerToRemember(const QString& text)
{
    if (m_remember || m_rows.isEmpty())
        return;
    m_remember = new QCheckBox(text, this);
    m_remember->setFont(Fonts::ui(12));
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // Under the browsers, above Cancel; as wide as the rows may be.
    layout->insertWidget(layout->count() - 1, m_remember);
    m_remember->setContentsMargins(kRowPadding, 6, 0, 0);
    m_remember->setMaximumWidth(kMaximumTextWidth + 80);
    setTabOrder(m_rows.last(), m_remember);
    setTabOrder(m_remember, m_cancel);
}

void BrowserChooser::setWaiting(qsizetype count)
{
    m_waiting->setVisible(count > 0);
    m_waiting->setText(count == 1 ? tr("1 more link waiting")
                                  : tr("%1 more links waiting").arg(count));
    if (isVisible())
        adjustSize();
}

void BrowserChooser::present()
{
    adjustSize();
    // Where the platform cannot say where the pointer is, the middle of the screen.
    const bool pointerKnown = !QGuiApplication::platformName().startsWith(u"wayland"_s);
    QScreen* screen = pointerKnown ? QGuiApplication::screenAt(QCursor::pos()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        QRect frame(QPoint(), size());
        if (pointerKnown && area.contains(QCursor::pos()))
            frame.moveTopLeft(QCursor::pos() + QPoint(4, 4));
        else
            frame.moveCenter(area.center());
        // Kept wholly on the screen.
        frame.moveRight(std::min(frame.right(), area.right()));
        frame.moveBottom(std::min(frame.bottom(), area.bottom()));
        frame.moveLeft(std::max(frame.left(), area.left()));
        frame.moveTop(std::max(frame.top(), area.top()));
        move(frame.topLeft());
    }
    show();
    raise();
    activateWindow();
    if (!m_rows.isEmpty())
        m_rows.first()->setFocus(Qt::ActiveWindowFocusReason);
    else
        m_cancel->setFocus(Qt::ActiveWindowFocusReason);
}

void BrowserChooser::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The row in focus, or the one last in focus while the focus is on the check box.
    if (const qsizetype focused = m_rows.indexOf(focusWidget()); focused >= 0)
        m_current = focused;
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && key >= Qt::Key_1 && key <= Qt::Key_9) {
        choose(key - Qt::Key_1);
    } else if (plain && key == Qt::Key_0) {
        choose(kKeyedRows - 1);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (focusWidget() == m_cancel)
            finish(false);
        else
            choose(m_current);
    } else if ((key == Qt::Key_Down || key == Qt::Key_Up) && m_rows.contains(focusWidget())) {
        const qsizetype next = m_current + (key == Qt::Key_Down ? 1 : -1);
        if (next >= 0 && next < m_rows.size())
            m_rows.at(next)->setFocus(Qt::TabFocusReason);
    } else if (key == Qt::Key_Escape) {
        finish(false);
    } else if (m_remember && rememberKey(*event, m_remember->text())) {
        m_remember->toggle();
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void BrowserChooser::closeEvent(QCloseEvent* event)
{
    finish(false);
    QWidget::closeEvent(event);
}

void BrowserChooser::paintEvent(QPaintEvent*)
{
    // The canvas, framed in a line dark enough to hold it apart from a white page behind it,
    // with the cards' hairline inside it.
    QPainter painter(this);
    painter.fillRect(rect(), Palette::canvas());
    painter.setPen(Palette::withOpacity(Palette::ink(), 0.35));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(Palette::card());
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

void BrowserChooser::choose(qsizetype index)
{
    if (index >= 0 && index < m_choices.size())
        finish(true, m_choices.at(index));
}

void BrowserChooser::finish(bool chosenOne, const QString& choice)
{
    if (m_finished)
        return;
    m_finished = true;
    if (chosenOne)
        Q_EMIT chosen(choice, m_remember && m_remember->isChecked());
    else
        Q_EMIT cancelled();
    close();
}
