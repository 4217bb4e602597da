#include "ui/ContentView.h"

#include "ui/ActivityFooter.h"
#include "ui/AppRulesSection.h"
#include "ui/DefaultBrowserSection.h"
#include "ui/Fonts.h"
#include "ui/Header.h"
#include "ui/LightAppearance.h"
#include "ui/Palette.h"
#include "ui/SetupBanner.h"
#include "ui/ShadowSurface.h"
#include "ui/SiteRulesSection.h"

#include "model/Store.h"

#include <QGuiApplication>
#include <QScrollArea>
#include <QVBoxLayout>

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
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setMinimumSize(kMinimumSize);

    auto* surface = new ShadowSurface(Palette::canvas());
    auto* outer = new QVBoxLayout(surface);
    outer->setContentsMargins(kSidePadding, kTopPadding, kSidePadding, kBottomPadding);
    outer->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setSpacing(kSpacing);
    outer->addLayout(column);
    // Extra height stays below the column, which keeps to the top.
    outer->addStretch(1);

    m_banner = new SetupBanner(store, surface);
    m_defaultBrowser = new DefaultBrowserSection(store, surface);
    m_appRules = new AppRulesSection(store, surface);
    m_siteRules = new SiteRulesSection(store, surface);
    m_footer = new ActivityFooter(store, surface);
    column->addWidget(new Header(surface));
    column->addWidget(m_banner);
    column->addWidget(m_defaultBrowser);
    column->addWidget(m_appRules);
    column->addWidget(m_siteRules);
    column->addWidget(m_footer);
    m_scrollArea->setWidget(surface);

    const auto showBanner = [this] { m_banner->setVisible(!m_store.isDefaultBrowser()); };
    connect(&m_store, &Store::isDefaultBrowserChanged, this, showBanner);
    showBanner();

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    m_store.refresh();
            });
}
