// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the settings window offscreen to PNG files, for checking its look by eye:
//   corvane_screenshot OUTPUT_FOLDER
// Uses a fake workspace with a few browsers and applications; nothing of the user's is read.

#include "FakeWorkspace.h"
#include "StoreFixture.h"

#include "ui/AddAppMenu.h"
#include "ui/AddSiteSheet.h"
#include "ui/ApplicationChooser.h"
#include "ui/AppRulesSection.h"
#include "ui/BrowserChooser.h"
#include "ui/BrowserPicker.h"
#include "ui/ChooserRow.h"
#include "ui/ContentView.h"
#include "ui/DefaultBrowserSection.h"
#include "ui/LightAppearance.h"
#include "ui/LinkHandlingSection.h"
#include "ui/RemoveButton.h"
#include "ui/RowList.h"
#include "ui/RuleRowFrame.h"
#include "ui/SetupBanner.h"
#include "ui/SiteRulesSection.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextStream>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The window size the application shell gives the settings window.
constexpr QSize kWindowSize{560, 660};

struct Demo : StoreFixture {
    Demo()
    {
        QStandardPaths::setTestModeEnabled(true);
        const QUrl firefox = workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
        const QUrl chrome = workspace.addBrowser(u"google-chrome"_s, u"Google Chrome"_s);
        const QUrl web = workspace.addBrowser(u"org.gnome.Epiphany"_s, u"Web"_s);
        workspace.addBrowser(u"chromium"_s, u"Chromium"_s); // no icon: the generic one
        workspace.icons.insert(firefox, u"web-browser"_s);
        workspace.icons.insert(chrome, u"applications-internet"_s);
        workspace.icons.insert(web, u"help-browser"_s);
        settings->setValue(u"defaultBrowserID"_s, u"firefox"_s);

        slack = workspace.addApplication(u"com.slack.Slack"_s, u"Slack"_s);
        terminal = workspace.addApplication(u"org.gnome.Terminal"_s, u"Terminal"_s);
        editor = workspace.addApplication(u"org.gnome.TextEditor"_s, u"Text Editor"_s);
        calculator = workspace.addApplication(u"org.gnome.Calculator"_s, u"Calculator"_s);
        const QUrl tool = workspace.addApplication(u"org.example.Tool"_s, QString());
        workspace.icons.insert(terminal, u"utilities-terminal"_s);
        workspace.icons.insert(editor, u"accessories-text-editor"_s);
        workspace.icons.insert(calculator, u"accessories-calculator"_s);
        workspace.installed = {slack, terminal, editor, calculator};
        using EntryKind = RunningApplication::EntryKind;
        workspace.running = {
            {101, u"org.gnome.Calculator"_s, calculator, u"Calculator"_s, EntryKind::Visible},
            {102, u"org.example.Tool"_s, tool, std::nullopt, EntryKind::Visible},
            {103, u"org.gnome.TextEditor"_s, editor, u"Text Editor"_s, EntryKind::Visible},
            {104, u"firefox"_s, FakeWorkspace::locationFor(u"firefox"_s), u"Firefox"_s,
             EntryKind::Visible},
        };
    }
    // Three app rules and three site rules, one of them for a browser that has gone.
    void addRules()
    {
        store->addAppRule(slack);
        store->addAppRule(terminal);
        store->setBrowser(u"google-chrome"_s, store->appRules().at(1));
        store->addAppRule(editor);
        store->addSiteRule(u"github.com"_s, u"google-chrome"_s);
        store->addSiteRule(u"docs.google.com"_s, u"org.gnome.Epiphany"_s);
        store->addSiteRule(u"intranet.example.org"_s, u"opera"_s);
    }
    QUrl slack, terminal, editor, calculator;
};

// A plain top-level of the settings window's size around the content.
struct Host {
    explicit Host(Store& store, QSize size = kWindowSize)
    {
        window.setWindowTitle(u"Corvane"_s);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        content = new ContentView(store, &window);
        layout->addWidget(content);
        window.resize(size);
        window.show();
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    QImage image() { return window.grab().toImage(); }
    // The whole column, as a window tall enough not to scroll would show it.
    QImage fullImage()
    {
        const QSize size = window.size();
        const QWidget* column = content->scrollArea()->widget();
        window.resize(size.width(), column->hasHeightForWidth()
                                        ? column->heightForWidth(size.width())
                                        : column->sizeHint().height());
        settle();
        QImage result = image();
        window.resize(size);
        settle();
        return result;
    }

    QWidget window;
    ContentView* content = nullptr;
};

// A sheet drawn over the top middle of the window, as the desktop places a dialog modal to it.
QImage withSheet(const QImage& base, QWidget& host, QWidget& sheet)
{
    QImage result = base;
    QPainter painter(&result);
    painter.fillRect(QRect(QPoint(0, 0), host.size()), QColor(0, 0, 0, 40));
    const QPoint at((host.width() - sheet.width()) / 2, 36);
    painter.setPen(QColor(0, 0, 0, 60));
    painter.drawRect(QRect(at, sheet.size()).adjusted(-1, -1, 0, 0));
    painter.drawPixmap(at, sheet.grab());
    return result;
}

// `popup` drawn over `base` below `anchor`, as the pop-up opens on a screen large enough for it
// (the offscreen screen is small and would push it aside).
QImage withPopup(const QImage& base, QWidget& host, QWidget& anchor, QWidget& popup)
{
    QImage result = base;
    QPainter painter(&result);
    QPoint at = anchor.mapTo(&host, QPoint(0, anchor.height()));
    at.setX(std::min(at.x(), host.width() - popup.width()));
    painter.drawPixmap(at, popup.grab());
    return result;
}

// Gives `control` the keyboard focus, as Tab would.
// `image` on a white page, as a chooser shows over a web page.
QImage onWhitePage(const QImage& image)
{
    const int margin = int(40 * image.devicePixelRatio());
    QImage page(image.size() + QSize(2 * margin, 2 * margin), QImage::Format_RGB32);
    page.fill(Qt::white);
    QImage drawn = image;
    drawn.setDevicePixelRatio(1);
    QPainter painter(&page);
    painter.drawImage(QPoint(margin, margin), drawn);
    return page;
}

void focusByKeyboard(Host& host, QWidget* control)
{
    host.window.activateWindow();
    host.window.setAttribute(Qt::WA_KeyboardFocusChange);
    control->setFocus(Qt::TabFocusReason);
    host.content->scrollArea()->ensureWidgetVisible(control, 0, 120);
    Host::settle();
}

bool save(const QImage& image, const QDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    // Written beside and renamed, so that a picture that is there is whole.
    QSaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
    QTextStream(ok ? stdout : stderr)
        << (ok ? u"wrote "_s : u"could not write "_s) << path << u'\n';
    return ok;
}

// The default-browser row's picker with its menu open.
bool savePickerMenu(Host& host, const QDir& folder, const QString& name)
{
    BrowserPicker* picker = host.content->defaultBrowserSection()->picker();
    QMenu* menu = picker->rebuildMenu();
    menu->popup(picker->mapToGlobal(QPoint(0, picker->height())));
    Host::settle();
    const bool ok = save(withPopup(host.image(), host.window, *picker, *menu), folder, name);
    menu->hide();
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << u"usage: corvane_screenshot OUTPUT_FOLDER\n"_s;
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(u"."_s)) {
        QTextStream(stderr) << u"cannot create "_s << folder.path() << u'\n';
        return 1;
    }
    LightAppearance::install(app);
    Translations::install(app);
    bool ok = true;
    {
        Demo demo;
        Host host(demo.open());
        ok &= save(host.image(), folder, u"banner.png"_s);
        focusByKeyboard(host, host.content->banner()->makeDefaultButton());
        ok &= save(host.image(), folder, u"focus-make-default.png"_s);
        host.content->setFocus();

        ok &= savePickerMenu(host, folder, u"picker-menu.png"_s);
    }
    {
        Demo demo;
        demo.workspace.defaultHandler = demo.workspace.ownURL;
        Host host(demo.open());
        ok &= save(host.image(), folder, u"default.png"_s);
        ok &= save(host.fullImage(), folder, u"empty-rules.png"_s);

        AddAppMenu* addApp = host.content->appRulesSection()->addAppMenu();
        QMenu* menu = addApp->rebuildMenu();
        host.content->scrollArea()->ensureWidgetVisible(addApp, 0, 250);
        Host::settle();
        menu->popup(addApp->mapToGlobal(QPoint(0, addApp->height())));
        Host::settle();
        ok &= save(withPopup(host.image(), host.window, *addApp, *menu), folder,
                   u"add-app-menu.png"_s);
        menu->hide();
        host.content->scrollArea()->verticalScrollBar()->setValue(0);

        SiteRulesSection* sites = host.content->siteRulesSection();
        sites->addButton()->click();
        Host::settle();
        AddSiteSheet* sheet = sites->sheet();
        ok &= save(withSheet(host.image(), host.window, *sheet), folder, u"add-site-fresh.png"_s);
        sheet->field()->setText(u"   "_s);
        sheet->add();
        Host::settle();
        ok &=
            save(withSheet(host.image(), host.window, *sheet), folder, u"add-site-rejected.png"_s);
        // Edited after the rejection: the message goes, and its room with it.
        sheet->field()->setText(u"example.org"_s);
        Host::settle();
        ok &= save(withSheet(host.image(), host.window, *sheet), folder, u"add-site-edited.png"_s);
        sheet->reject();
        Host::settle();
    }
    {
        Demo demo;
        demo.workspace.defaultHandler = demo.workspace.ownURL;
        demo.open();
        demo.addRules();
        Host host(*demo.store);
        ok &= save(host.image(), folder, u"rules.png"_s);
        ok &= save(host.fullImage(), folder, u"rules-full.png"_s);

        // The keyboard's marks: on an accessory button, a remove button and a picker.
        focusByKeyboard(host, host.content->appRulesSection()->addAppMenu());
        ok &= save(host.image(), folder, u"focus-add-app.png"_s);
        auto* row = static_cast<RuleRowFrame*>(host.content->appRulesSection()->list()->row(1));
        focusByKeyboard(host, row->removeButton());
        ok &= save(host.image(), folder, u"focus-remove.png"_s);
        focusByKeyboard(host, row->picker());
        ok &= save(host.image(), folder, u"focus-picker.png"_s);
    }
    {
        // A default browser that has gone: the placeholder is the menu's current row.
        Demo demo;
        demo.settings->setValue(u"defaultBrowserID"_s, u"opera"_s);
        Host host(demo.open());
        ok &= savePickerMenu(host, folder, u"picker-menu-placeholder.png"_s);
    }
    {
        // Names too long for their rows, at the smallest width and at the usual one.
        Demo demo;
        demo.workspace.addBrowser(
            u"nightly"_s,
            u"Extremely Long Browser Name Developer Edition Nightly Build (64-bit)"_s);
        demo.settings->setValue(u"defaultBrowserID"_s, u"nightly"_s);
        Store& store = demo.open();
        store.addAppRule(demo.workspace.addApplication(
            u"org.example.Long"_s, u"An Application With A Name Far Longer Than Any Row"_s));
        store.setBrowser(u"nightly"_s, store.appRules().first());
        store.addAppRule(demo.slack);
        store.addSiteRule(u"a-very-long-subdomain.of-an-intranet-host.department.example.org"_s,
                          u"nightly"_s);
        store.addSiteRule(u"github.com"_s, u"firefox"_s);
        for (const int width : {500, 560}) {
            Host host(store, QSize(width, kWindowSize.height()));
            ok &= save(host.fullImage(), folder, u"long-names-%1.png"_s.arg(width));
        }
        Host host(store);
        ok &= savePickerMenu(host, folder, u"long-names-menu.png"_s);
    }
    {
        // Rules that cannot do what they say, each marked in its row, counted in the footer.
        Demo demo;
        demo.settings->setValue(
            u"siteRules"_s,
            SiteRule::encodeList({SiteRule(u"github.com"_s, u"google-chrome"_s),
                                  SiteRule(u"docs.google.com"_s, u"firefox"_s, u"Old"_s),
                                  SiteRule(u"github.com"_s, u"firefox"_s),
                                  SiteRule(u"intranet.example.org"_s, u"opera"_s)}));
        demo.settings->setValue(
            u"appRules"_s,
            AppRule::encodeList(
                {AppRule(u"com.slack.Slack"_s, u"Slack"_s, demo.slack.toLocalFile(), u"firefox"_s),
                 AppRule(u"org.example.Gone"_s, u"Gone Mail"_s, QString(), u"firefox"_s),
                 AppRule(u"com.slack.Slack"_s, u"Slack"_s, demo.slack.toLocalFile(),
                         u"google-chrome"_s)}));
        Store& store = demo.open();
        Host host(store);
        ok &= save(host.fullImage(), folder, u"rules-that-cannot-apply.png"_s);
    }
    {
        // A browser whose long name holds a profile, a rule that asks, and a wide window.
        Demo demo;
        const QUrl chromium =
            demo.workspace.addBrowser(u"chromium-web"_s, u"Chromium Web Browser"_s);
        demo.workspace.browserProfiles.insert(
            chromium,
            {BrowserProfile(u"Default"_s, u"Personal"_s, BrowserProfile::Launch::ChromiumDirectory),
             BrowserProfile(u"Profile 1"_s, u"Work"_s, BrowserProfile::Launch::ChromiumDirectory)});
        demo.settings->setValue(u"defaultBrowserID"_s, u"chromium-web:Profile 1"_s);
        Store& store = demo.open();
        store.addAppRule(demo.slack);
        store.setBrowser(u"ask"_s, QString(), store.appRules().first());
        store.addSiteRule(u"docs.example.com"_s, u"chromium-web:Profile 1"_s);
        store.addSiteRule(u"mail.example.com"_s, u"ask"_s);
        {
            Host host(store);
            ok &= save(host.fullImage(), folder, u"profile-and-ask.png"_s);
            focusByKeyboard(host, host.content->linkHandlingSection()->openUnwrapped());
            ok &= save(host.image(), folder, u"focus-link-option.png"_s);
        }
        Host wide(store, QSize(1400, kWindowSize.height()));
        ok &= save(wide.image(), folder, u"wide.png"_s);
        // Made the default: the banner goes, in a window taller than the column.
        Host tall(store, QSize(kWindowSize.width(), 1500));
        demo.workspace.defaultHandler = demo.workspace.ownURL;
        QEventLoop wait;
        QObject::connect(&store, &Store::makeDefaultBrowserFinished, &wait, &QEventLoop::quit);
        store.makeDefaultBrowser();
        wait.exec();
        Host::settle();
        ok &= save(tall.window.grab().toImage(), folder, u"after-make-default.png"_s);
    }
    {
        // Right to left, as with -reverse: the window and a picker's menu mirrored.
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        Demo demo;
        demo.open();
        demo.addRules();
        Host host(*demo.store);
        ok &= save(host.image(), folder, u"rtl.png"_s);
        ok &= savePickerMenu(host, folder, u"rtl-picker-menu.png"_s);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    {
        // A thousand rules of each kind, scrolled into the middle of the site rules.
        Demo demo;
        demo.workspace.defaultHandler = demo.workspace.ownURL;
        Store& store = demo.open();
        for (int i = 0; i < 1000; ++i) {
            store.addAppRule(
                demo.workspace.addApplication(u"org.example.App%1"_s.arg(i), u"App %1"_s.arg(i)));
            store.addSiteRule(u"site%1.example.com"_s.arg(i), i % 3 ? u"firefox"_s : u"opera"_s);
        }
        Host host(store);
        ok &= save(host.image(), folder, u"many-rules-top.png"_s);
        RowList* sites = host.content->siteRulesSection()->list();
        sites->showRow(500);
        Host::settle();
        ok &= save(host.image(), folder, u"many-rules-middle.png"_s);
    }
    {
        // The application chooser, narrowed by its search field.
        Demo demo;
        ApplicationChooser chooser(demo.open());
        chooser.show();
        chooser.search()->setText(u"t"_s);
        Host::settle();
        ok &= save(chooser.grab().toImage(), folder, u"chooser-search.png"_s);
    }
    {
        // The chooser a link whose rule asks brings up.
        Demo demo;
        demo.open();
        BrowserChooser chooser(*demo.store, u"docs.example.com"_s);
        chooser.setAttribute(Qt::WA_DeleteOnClose, false);
        chooser.show();
        Host::settle();
        ok &= save(onWhitePage(chooser.grab().toImage()), folder, u"browser-chooser.png"_s);
        // With the offer to remember, ticked, links waiting, and the pointer over a row.
        chooser.offerToRememberSite(u"docs.example.com"_s);
        chooser.rememberBox()->setChecked(true);
        chooser.setWaiting(3);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(chooser.rows().at(2), &enter);
        chooser.adjustSize();
        Host::settle();
        ok &=
            save(onWhitePage(chooser.grab().toImage()), folder, u"browser-chooser-remember.png"_s);
    }
    {
        // A link from an application whose rule asks, in keyboard focus on the second row.
        Demo demo;
        demo.open();
        BrowserChooser chooser(*demo.store, u"github.com"_s);
        chooser.setAttribute(Qt::WA_DeleteOnClose, false);
        chooser.offerToRememberApp(u"Slack"_s);
        chooser.present();
        Host::settle();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(chooser.rows().first(), &down);
        Host::settle();
        ok &= save(onWhitePage(chooser.grab().toImage()), folder, u"browser-chooser-app.png"_s);
    }
    {
        // Eleven browsers, one with a long name: the keys past the ninth row.
        Demo demo;
        for (int i = 1; i <= 6; ++i)
            demo.workspace.addBrowser(u"extra%1"_s.arg(i), u"Browser %1"_s.arg(i));
        demo.workspace.addBrowser(
            u"verbose"_s,
            u"Extraordinarily Verbose Developer Edition Web Browser — Nightly Channel"_s);
        demo.open();
        BrowserChooser chooser(*demo.store, u"docs.example.com"_s);
        chooser.setAttribute(Qt::WA_DeleteOnClose, false);
        chooser.show();
        Host::settle();
        ok &= save(onWhitePage(chooser.grab().toImage()), folder, u"browser-chooser-many.png"_s);
    }
    {
        // Right to left, as with -reverse: the chooser mirrored, its offer and waiting count too.
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        Demo demo;
        demo.open();
        BrowserChooser chooser(*demo.store, u"docs.example.com"_s);
        chooser.setAttribute(Qt::WA_DeleteOnClose, false);
        chooser.offerToRememberSite(u"docs.example.com"_s);
        chooser.setWaiting(2);
        chooser.show();
        chooser.adjustSize();
        Host::settle();
        ok &= save(onWhitePage(chooser.grab().toImage()), folder, u"rtl-browser-chooser.png"_s);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    return ok ? 0 : 1;
}
