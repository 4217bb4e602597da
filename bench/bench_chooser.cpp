// SPDX-License-Identifier: GPL-3.0-or-later
// How soon the browser chooser is up for a link whose rule says to ask, on a warm instance: from
// the Router taking the link to the chooser shown, with five browsers; then the memory a flood of
// such links of the longest length takes while they wait. Prints figures; not a test.
//   bench_chooser [RUNS]

#include "ProcStatus.h"
#include "StoreFixture.h"

#include "intake/Router.h"
#include "model/StoreOwner.h"
#include "shell/TrayHost.h"
#include "ui/BrowserChooser.h"
#include "ui/ChooserRow.h"
#include "update/Updater.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTextStream>

#include <algorithm>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

BrowserChooser* shownChooser()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* chooser = qobject_cast<BrowserChooser*>(widget); chooser && chooser->isVisible())
            return chooser;
    }
    return nullptr;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // The offscreen platform's notes on every showing are no figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const int runs = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 1, 1000) : 30;

    StoreFixture base;
    for (int i = 0; i < 5; ++i)
        base.workspace.addBrowser(u"browser%1"_s.arg(i), u"Browser %1"_s.arg(i));
    StoreOwner owner(base.workspace, base.dir.filePath(u"bench.conf"_s));
    Updater updater(std::nullopt, std::nullopt);
    TrayHost host(owner, updater);
    owner.store().addSiteRule(u"docs.example.com"_s, u"ask"_s);
    host.noteLinksReceived();

    const LinkText link = LinkText::read(u"https://docs.example.com/guide");
    QList<double> times;
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        Router::open(owner.store(), link, std::nullopt);
        BrowserChooser* chooser = shownChooser();
        QCoreApplication::processEvents();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (!chooser)
            return 1;
        chooser->rows().first()->click();
        QCoreApplication::processEvents();
        if (run > 0) // the first run is the cold one
            times.append(ms);
    }
    std::sort(times.begin(), times.end());
    QTextStream(stdout) << u"chooser shown after the Router takes the link, warm, %1 runs: median "
                           u"%2 ms, max %3 ms (target under 100 ms)\n"_s.arg(runs)
                               .arg(times.at(times.size() / 2), 0, 'f', 2)
                               .arg(times.last(), 0, 'f', 2);

    // A flood: the longest links a browser can be given, far more than may wait. What the fake
    // workspace keeps of the links it opens is no part of Corvane's figure: it is let go.
    constexpr int kFlood = 2000;
    const QString longLink =
        u"https://docs.example.com/"_s + QString(LinkText::kMaxLength - 25, u'x');
    const auto floodOf = [&](int links) {
        for (int i = 0; i < links; ++i) {
            Router::open(owner.store(), LinkText::read(longLink), std::nullopt);
            base.workspace.opened.clear();
        }
    };
    const double idle = ProcStatus::memoryOf(::getpid()).rssAnon;
    floodOf(int(TrayHost::kMaxWaitingChoices) + 1);
    const double full = ProcStatus::memoryOf(::getpid()).rssAnon;
    QElapsedTimer flood;
    flood.start();
    floodOf(kFlood);
    const double floodMs = static_cast<double>(flood.nsecsElapsed()) / 1e6;
    const double after = ProcStatus::memoryOf(::getpid()).rssAnon;
    QTextStream(stdout) << u"asking links of %1 characters: anonymous memory %2 MB idle, %3 MB "
                           u"with the chooser up and %4 waiting, %5 MB after %6 more (opened "
                           u"without asking, in %7 ms); load %8\n"_s.arg(longLink.size())
                               .arg(idle, 0, 'f', 1)
                               .arg(full, 0, 'f', 1)
                               .arg(host.waitingChoices())
                               .arg(after, 0, 'f', 1)
                               .arg(kFlood)
                               .arg(floodMs, 0, 'f', 1)
                               .arg(QString::fromLatin1(ProcStatus::loadAverage().trimmed()));
    return 0;
}
