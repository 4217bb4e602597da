#include "ui/BrowserChooser.h"

#include "ui/AppIcon.h"
#include "ui/Fonts.h"
#include "ui/LightAppearance.h"
#include "ui/Mnemonics.h"
#include "ui/Palette.h"
#include "ui/TextLabel.h"

#include "model/BrowserOption.h"
#include "model/Store.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Number keys choose the first nine rows.
constexpr int kNumberedRows = 9;
// Inside a row, between its edge and its icon; the heading is indented as much, so its text
// starts where the icons do.
constexpr int kRowPadding = 8;

} // namespace

BrowserChooser::BrowserChooser(Store& store, const QString& host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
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
    auto* heading = new TextLabel(host.isEmpty() ? tr("Open the link in") : around.arg(shownHost),
                                  headingFont, Palette::muted(), this);
    heading->setContentsMargins(kRowPadding, 0, kRowPadding, 0);
    layout->addWidget(heading);
    const qreal ratio = devicePixelRatioF();
    const QFontMetrics metrics(font());
    const auto addRow = [&](const QIcon& icon, const QString& name, const QString& choice) {
        const qsizetype index = m_rows.size();
        const QString number = index < kNumberedRows ? QString::number(index + 1) : QString();
        const QString text = number + u"  "_s + name;
        const QString shown = metrics.elidedText(text, Qt::ElideRight, kMaximumTextWidth);
        auto* row = new QPushButton(icon, Mnemonics::escaped(shown), this);
        if (shown != text)
            row->setToolTip(name);
        row->setIconSize(QSize(kIconSize, kIconSize));
        row->setFlat(true);
        row->setAutoDefault(false);
        row->setStyleSheet(u"text-align: left; padding: 4px %1px;"_s.arg(kRowPadding));
        connect(row, &QPushButton::clicked, this, [this, index] { choose(index); });
        layout->addWidget(row);
        m_rows.append(row);
        m_choices.append(choice);
    };
    // A browser's profiles are shown with the browser's icon.
    QIcon icon;
    for (const BrowserOption& option : BrowserOption::list(store)) {
        if (option.profile.isEmpty())
            icon =
                AppIcon::icon(store.workspace(), option.browser.desktopEntry(), kIconSize, ratio);
        addRow(icon, option.name, option.choice());
    }
    if (m_rows.isEmpty())
        layout->addWidget(
            new TextLabel(tr("No browser is installed."), Fonts::ui(13), Palette::ink(), this));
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
    setFocus(Qt::ActiveWindowFocusReason);
}

void BrowserChooser::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        choose(key - Qt::Key_1);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        choose(0);
    } else if (key == Qt::Key_Escape) {
        finish(false);
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void BrowserChooser::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Clicking elsewhere, or another window taking focus, is a cancel.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        finish(false);
}

void BrowserChooser::closeEvent(QCloseEvent* event)
{
    finish(false);
    QWidget::closeEvent(event);
}

void BrowserChooser::paintEvent(QPaintEvent*)
{
    // The canvas, edged with a hairline: a frameless window still has a visible edge.
    QPainter painter(this);
    painter.fillRect(rect(), Palette::canvas());
    painter.setPen(Palette::hairline());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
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
        Q_EMIT chosen(choice);
    else
        Q_EMIT cancelled();
    close();
}
