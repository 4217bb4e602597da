// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class ActivityFooter;
class DefaultBrowserSection;
class LinkHandlingSection;
class QScrollArea;
class AppRulesSection;
class SetupBanner;
class SiteRulesSection;
class Store;

// The settings window's content: a vertically scrolling column on the canvas colour holding the
// header, the set-up banner (only while Corvane is not the default browser), the default-browser
// section, the app and site rules sections, the link handling section and the status footer. It
// always looks light, and it refreshes the Store each time the application becomes active.
class ContentView final : public QWidget {
    Q_OBJECT

public:
    explicit ContentView(Store& store, QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return m_scrollArea; }
    SetupBanner* banner() const { return m_banner; }
    DefaultBrowserSection* defaultBrowserSection() const { return m_defaultBrowser; }
    AppRulesSection* appRulesSection() const { return m_appRules; }
    SiteRulesSection* siteRulesSection() const { return m_siteRules; }
    LinkHandlingSection* linkHandlingSection() const { return m_linkHandling; }
    ActivityFooter* footer() const { return m_footer; }

    // The column's paddings and spacing, and the least size before it scrolls.
    static constexpr int kSidePadding = 32;
    static constexpr int kTopPadding = 44;
    static constexpr int kBottomPadding = 28;
    static constexpr int kSpacing = 26;
    // The widest the column grows; a wider window centres it.
    static constexpr int kMaxColumnWidth = 800;
    static constexpr QSize kMinimumSize{500, 520};

private:
    Store& m_store;
    QScrollArea* m_scrollArea;
    SetupBanner* m_banner;
    DefaultBrowserSection* m_defaultBrowser;
    AppRulesSection* m_appRules;
    SiteRulesSection* m_siteRules;
    LinkHandlingSection* m_linkHandling;
    ActivityFooter* m_footer;
};
