// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeWorkspace.h"
#include "ui/AppIcon.h"

#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Application icons: the asked square at any device pixel ratio, the entry's image when it
// resolves, a generic icon when not.
class TestAppIcon final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sizes_data();
    void sizes();
    void fromFile();
    void generic_data();
    void generic();

private:
    QTemporaryDir m_dir;
    FakeWorkspace m_workspace;
    QUrl m_red;
};

void TestAppIcon::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString path = m_dir.filePath(u"red.png"_s);
    QVERIFY(red.save(path));
    m_red = m_workspace.addBrowser(u"red"_s, u"Red"_s);
    m_workspace.icons.insert(m_red, path);
}

void TestAppIcon::sizes_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("2x") << 2.0;
    QTest::newRow("1.5x") << 1.5;
}

void TestAppIcon::sizes()
{
    QFETCH(qreal, ratio);
    // The menus' 16, the pickers' 18 and the rule rows' 30.
    for (const int size : {16, 18, 30}) {
        const QPixmap image = AppIcon::image(m_workspace, m_red, size, ratio);
        QCOMPARE(image.deviceIndependentSize(), QSizeF(size, size));
        QCOMPARE(image.devicePixelRatio(), ratio);
    }
}

void TestAppIcon::fromFile()
{
    // Drawn over the whole square.
    const QImage image = AppIcon::image(m_workspace, m_red, 18, 2).toImage();
    QCOMPARE(image.size(), QSize(36, 36));
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(image.pixelColor(35, 35), QColor(Qt::red));
}

void TestAppIcon::generic_data()
{
    QTest::addColumn<QString>("iconName");
    QTest::newRow("none") << QString();
    QTest::newRow("unknown theme name") << u"no-such-icon-anywhere"_s;
    QTest::newRow("missing file") << u"/nonexistent/icon.png"_s;
}

void TestAppIcon::generic()
{
    QFETCH(QString, iconName);
    const QUrl location = m_workspace.addApplication(u"plain"_s, u"Plain"_s);
    m_workspace.icons.insert(location, iconName);
    const QImage image = AppIcon::image(m_workspace, location, 30, 1).toImage();
    QCOMPARE(image.size(), QSize(30, 30));
    // Something is drawn, and it is not the red of another entry.
    const QColor centre = image.pixelColor(15, 15);
    QVERIFY(centre.alpha() > 0);
    QVERIFY(centre != QColor(Qt::red));
}

QTEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
