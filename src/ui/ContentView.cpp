// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ContentView.h"

#include "ui/ActivityFooter.h"
#include "ui/AppRulesSection.h"
#include "ui/DefaultBrowserSection.h"
#include "ui/Fonts.h"
#include "ui/Header.h"
#include "ui/LightAppearance.h"
#include "ui/LinkHandlingSection.h"
#include "ui/Palette.h"
#include "ui/SetupBanner.h"
#include "ui/ShadowSurface.h"
#include "ui/SiteRulesSection.h"

#include "model/Store.h"

using namespace Qt::StringLiterals;

#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A thumb that stands out from the canvas, on a track of the canvas's own colour, without arrows.
void styleScrollBar(QScrollBar* bar)
{
    // HexArgb keeps the opacity in the colour's text; the default format of name() would drop it
    // and give a solid thumb.
    const QString thumb = Palette::withOpacity(Palette::muted(), 0.45).name(QColor::HexArgb);
    const QString pressed = Palette::withOpacity(Palette::muted(), 0.7).name(QColor::HexArgb);
    // The 3-px side margins leave 6 px of the bar's 12 for the thumb, so its 3-px radius rounds
    // the ends fully.
    bar->setStyleSheet(uR"(QScrollBar:vertical { background: %1; width: 12px; margin: 0; }
QScrollBar::handle:vertical { background: %2; border-radius: 3px; min-height: 32px; margin: 2px 3px; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed { background: %3; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; })"_s.arg(
        Palette::canvas().name(), thumb, pressed));
}

// A vertical column no wider than `widest`, centred in a wider room.
class CappedColumn final : public QVBoxLayout {
public:
    explicit CappedColumn(int widest) : m_widest(widest) {}

    void setGeometry(const QRect& room) override
    {
        QRect column = room;
        // A room 1000 px wide starting at 32 gives a column of 800 starting at 32 + 100 = 132; a
        // narrower room is used whole.
        if (room.width() > m_widest) {
            column.setWidth(m_widest);
            column.moveLeft(room.left() + (room.width() - m_widest) / 2);
        }
        QVBoxLayout::setGeometry(column);
    }
    int heightForWidth(int width) const override
    {
        // Heights are asked for at the width setGeometry() will really give. Measured at the full
        // width of a wide room, wrapped text would count too few lines and get too little height.
        return QVBoxLayout::heightForWidth(std::min(width, m_widest));
    }
    int minimumHeightForWidth(int width) const override
    {
        return QVBoxLayout::minimumHeightForWidth(std::min(width, m_widest));
    }

private:
    int m_widest;
};

} // namespace

ContentView::ContentView(Store& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_scrollArea(new QScrollArea(this))
{
    LightAppearance::apply(this);
    setFont(Fonts::ui(Fonts::kControlSize));
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // The surface follows the viewport's width, so the column narrows with the window; with the
    // horizontal bar switched off, nothing could scroll sideways to reach content that stuck out.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setMinimumSize(kMinimumSize);
    // The column's controls take the keyboard, and scroll into view as they do: the area itself
    // is no stop of its own.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    styleScrollBar(m_scrollArea->verticalScrollBar());

    auto* surface = new ShadowSurface(Palette::canvas());
    auto* outer = new QVBoxLayout(surface);
    // With 32 px on either side, the column reaches its 800-px cap once the surface is 864 px
    // wide.
    outer->setContentsMargins(kSidePadding, kTopPadding, kSidePadding, kBottomPadding);
    outer->setSpacing(0);
    auto* column = new CappedColumn(kMaxColumnWidth);
    column->setSpacing(kSpacing);
    outer->addLayout(column);
    // Extra height stays below the column, which keeps to the top.
    outer->addStretch(1);

    // Made in the order they are shown, which is the order screen readers read them in.
    auto* header = new Header(surface);
    m_banner = new SetupBanner(store, surface);
    m_defaultBrowser = new DefaultBrowserSection(store, surface);
    m_appRules = new AppRulesSection(store, surface);
    m_siteRules = new SiteRulesSection(store, surface);
    m_linkHandling = new LinkHandlingSection(store, surface);
    m_footer = new ActivityFooter(store, surface);
    column->addWidget(header);
    column->addWidget(m_banner);
    column->addWidget(m_defaultBrowser);
    column->addWidget(m_appRules);
    column->addWidget(m_siteRules);
    column->addWidget(m_linkHandling);
    column->addWidget(m_footer);
    // The surface was made without a parent and belongs to the scroll area from here on. It is
    // handed over with its layout already in place, which the scroll area needs in order to size
    // it.
    m_scrollArea->setWidget(surface);

    // Reads the Store itself, so the same function serves the signal and the first call below,
    // which is needed because the signal tells only of later changes.
    const auto showBanner = [this] { m_banner->setVisible(!m_store.isDefaultBrowser()); };
    connect(&m_store, &Store::isDefaultBrowserChanged, this, showBanner);
    showBanner();

    // The application object outlives this view; naming `this` as the context ends the connection
    // when the view is destroyed, so the lambda cannot run with a dangling pointer.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // Other states, such as the application becoming inactive, leave the Store as it
                // is.
                if (state == Qt::ApplicationActive)
                    m_store.refresh();
            });
}
