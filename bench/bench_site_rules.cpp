// How the settings window copes with a long list: 200 site rules. Prints figures; not a test.
//   bench_site_rules

#include "StoreFixture.h"

#include "ui/BrowserPicker.h"
#include "ui/ContentView.h"
#include "ui/RowList.h"
#include "ui/SiteRuleRow.h"
#include "ui/SiteRulesSection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRules = 200;

// Counts the widgets that repaint.
class PaintCounter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted.insert(watched);
        }
        return false;
    }
    int paints = 0;
    QSet<QObject*> painted;
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

double milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTextStream out(stdout);

    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    fixture.workspace.addBrowser(u"chromium"_s, u"Chromium"_s);
    QList<SiteRule> rules;
    for (int i = 0; i < kRules; ++i)
        rules.append(SiteRule(u"site%1.example.com"_s.arg(i, 3, 10, QChar(u'0')), u"firefox"_s));
    fixture.settings->setValue(u"siteRules"_s, SiteRule::encodeList(rules));
    Store& store = fixture.open();

    QElapsedTimer timer;
    timer.start();
    ContentView view(store);
    view.resize(560, 660);
    view.show();
    settle();
    out << u"window with %1 site rules shown in %2 ms\n"_s.arg(kRules).arg(milliseconds(timer));

    RowList* list = view.siteRulesSection()->list();
    PaintCounter counter;
    app.installEventFilter(&counter);

    // Re-point one rule that is on screen.
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    view.scrollArea()->ensureWidgetVisible(list->row(5));
    settle();
    counter.paints = 0;
    counter.painted.clear();
    auto* row = static_cast<SiteRuleRow*>(list->row(5));
    timer.restart();
    store.setBrowser(u"chromium"_s, row->rule());
    const double edit = milliseconds(timer);
    settle();
    int rowsPainted = 0;
    for (int i = 0; i < list->count(); ++i) {
        if (counter.painted.contains(list->row(i)))
            ++rowsPainted;
    }
    out << u"re-pointing one rule: %1 ms in the Store and the list, then %2 widgets painted "
           "(%3 paint events), rows painted: %4\n"_s.arg(edit)
               .arg(counter.painted.size())
               .arg(counter.paints)
               .arg(rowsPainted);

    // Scroll through the whole list in steps of 40 px.
    int steps = 0;
    timer.restart();
    bar->setValue(0);
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + 40);
        settle();
        ++steps;
    }
    out << u"scrolling: %1 steps of 40 px, %2 ms per step\n"_s.arg(steps).arg(milliseconds(timer) /
                                                                              std::max(1, steps));

    timer.restart();
    store.refresh();
    settle();
    out << u"refresh with every row following the browser list: %1 ms\n"_s.arg(milliseconds(timer));
    return 0;
}
