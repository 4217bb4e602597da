// SPDX-License-Identifier: GPL-3.0-or-later
// How the settings window copes with long rule lists. Prints figures; not a test.
//   bench_site_rules            runs itself once for each of 200, 1,000 and 10,000 rules
//   bench_site_rules RULES      one run: half app rules, half site rules
// Each run prints the time from showing the settings window to its first paint, the time per
// scroll step through the whole column, the time of an edit and of checking every rule, and the
// process's memory (resident set and heap in use)
// idle before the window, with it shown, and after it has been closed and freed.

#include "StoreFixture.h"

#include "model/RuleCheck.h"
#include "ui/ContentView.h"
#include "ui/RowList.h"
#include "ui/SettingsWindow.h"
#include "ui/SiteRulesSection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextStream>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct Memory {
    double residentMiB = 0;
    double anonymousMiB = 0; // the resident set less mapped files (code, fonts)
    double heapMiB = 0;
};

// Returns freed heap to the system first, as the application does when its window closes.
Memory memoryNow()
{
    malloc_trim(0);
    Memory memory;
    QFile statm(u"/proc/self/statm"_s);
    if (statm.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = statm.readAll().split(' ');
        if (fields.size() > 1)
            memory.residentMiB = fields.at(1).toDouble() *
                                 static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    }
    QFile status(u"/proc/self/status"_s);
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("RssAnon:"))
                memory.anonymousMiB = line.mid(8).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    memory.heapMiB = static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
    return memory;
}

QString describe(const Memory& memory)
{
    return u"%1 MiB resident, %2 MiB anonymous, %3 MiB heap in use"_s
        .arg(memory.residentMiB, 0, 'f', 1)
        .arg(memory.anonymousMiB, 0, 'f', 1)
        .arg(memory.heapMiB, 0, 'f', 2);
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

double milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Notes the first paint of the window's widgets, to know when the first frame is done.
class FirstPaint final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
    bool painted = false;
};

int runOnce(int rules)
{
    QTextStream out(stdout);
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    fixture.workspace.addBrowser(u"chromium"_s, u"Chromium"_s);
    QList<AppRule> appRules;
    QList<SiteRule> siteRules;
    for (int i = 0; i < rules / 2; ++i) {
        const QString id = u"org.example.App%1"_s.arg(i);
        const QUrl app = fixture.workspace.addApplication(id, u"App %1"_s.arg(i));
        appRules.append(AppRule(id, u"App %1"_s.arg(i), app.toLocalFile(), u"chromium"_s));
        siteRules.append(SiteRule(u"site%1.example.com"_s.arg(i), u"firefox"_s));
    }
    fixture.settings->setValue(u"appRules"_s, AppRule::encodeList(appRules));
    fixture.settings->setValue(u"siteRules"_s, SiteRule::encodeList(siteRules));
    Store& store = fixture.open();
    // Idle as a running instance is: the application has been active, which refreshes the Store.
    store.refresh();
    settle();
    const Memory idle = memoryNow();

    FirstPaint firstPaint;
    QElapsedTimer timer;
    timer.start();
    SettingsWindow window(store);
    QCoreApplication::instance()->installEventFilter(&firstPaint);
    window.show();
    while (!firstPaint.painted && timer.elapsed() < 10000)
        QCoreApplication::processEvents();
    const double shownMs = milliseconds(timer);
    QCoreApplication::instance()->removeEventFilter(&firstPaint);
    settle();
    const Memory shown = memoryNow();

    // Through the whole column in steps of 120 px, a mouse wheel's notch.
    ContentView* view = window.content();
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    int steps = 0;
    double slowest = 0;
    timer.restart();
    while (bar->value() < bar->maximum() && steps < 10000) {
        QElapsedTimer step;
        step.start();
        bar->setValue(bar->value() + 120);
        // What the event loop does between two wheel notches: rows gone out of view are
        // deleted, the new ones painted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view->repaint();
        slowest = std::max(slowest, milliseconds(step));
        ++steps;
    }
    const double perStep = milliseconds(timer) / std::max(1, steps);
    const int built = view->siteRulesSection()->list()->builtCount();
    const Memory scrolled = memoryNow();

    // An edit in the window: the rows in view and the footer check the rules again.
    timer.restart();
    const int edits = 20;
    for (int i = 0; i < edits; ++i) {
        store.setBrowser(i % 2 ? u"firefox"_s : u"chromium"_s, store.siteRules().last());
        settle();
    }
    const double perEdit = milliseconds(timer) / edits;
    timer.restart();
    const qsizetype problems = RuleCheck(store).all().size();
    const double checkMs = milliseconds(timer);

    window.close();
    settle();
    const Memory closed = memoryNow();
    // Once more: what a window costs the first time it shows (the fonts, the style) stays; the
    // rest comes back every time.
    window.show();
    settle();
    window.close();
    settle();
    const Memory again = memoryNow();

    out << u"%1 rules (%2 app, %3 site)\n"_s.arg(rules).arg(appRules.size()).arg(siteRules.size());
    out << u"  window shown in %1 ms\n"_s.arg(shownMs, 0, 'f', 1);
    out << u"  scrolling: %1 steps of 120 px, %2 ms per step, slowest %3 ms; %4 site rows built\n"_s
               .arg(steps)
               .arg(perStep, 0, 'f', 2)
               .arg(slowest, 0, 'f', 2)
               .arg(built);
    out << u"  an edit: %1 ms; checking every rule: %2 ms (%3 problems)\n"_s.arg(perEdit, 0, 'f', 1)
               .arg(checkMs, 0, 'f', 1)
               .arg(problems);
    out << u"  memory idle:         "_s << describe(idle) << u'\n';
    out << u"  memory shown:        "_s << describe(shown) << u'\n';
    out << u"  memory scrolled:     "_s << describe(scrolled) << u'\n';
    const auto overIdle = [&](const Memory& memory) {
        return u" (over idle: %1 MiB anonymous, %2 MiB heap)"_s
            .arg(memory.anonymousMiB - idle.anonymousMiB, 0, 'f', 1)
            .arg(memory.heapMiB - idle.heapMiB, 0, 'f', 2);
    };
    out << u"  memory after close:  "_s << describe(closed) << overIdle(closed) << u'\n';
    out << u"  after a second show and close: "_s << describe(again) << overIdle(again) << u'\n';
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    if (argc > 1)
        return runOnce(std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 2, 100000));

    // Each size in a fresh process, so one run's memory does not colour the next.
    for (const int rules : {200, 1000, 10000}) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QString::number(rules)});
        if (!run.waitForFinished(300000) || run.exitCode() != 0)
            return 1;
    }
    return 0;
}
