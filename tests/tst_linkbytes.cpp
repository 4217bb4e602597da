// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LinkBytes.h"

#include <QTest>

using namespace Qt::StringLiterals;

// A link given as bytes: UTF-8 passes as it is; anything else goes on escaped, never lost.
class TestLinkBytes final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void asUtf8_data();
    void asUtf8();
};

void TestLinkBytes::asUtf8_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("expected");
    const auto same = [](const char* name, const QByteArray& given) {
        QTest::newRow(name) << given << given;
    };

    same("ASCII link", "https://x.org/a b?c=%ff");
    same("UTF-8 path", "/home/me/caf\xc3\xa9 1.html");
    same("four-byte character", "https://x.org/\xf0\x9f\x98\x80");
    same("largest code point", "https://x.org/\xf4\x8f\xbf\xbf");

    QTest::newRow("Latin-1 path") << "/home/me/caf\xe9 #1?.html"_ba
                                  << "file:///home/me/caf%E9%20%231%3F.html"_ba;
    QTest::newRow("path keeps what a path may hold") << "/a-b_c.d~e/!$&'()*+,;=:@\xff"_ba
                                                     << "file:///a-b_c.d~e/!$&'()*+,;=:@%FF"_ba;
    QTest::newRow("stray byte in a link") << "https://c.example/\xff"_ba
                                          << "https://c.example/%FF"_ba;
    QTest::newRow("valid characters around a stray byte") << "https://c.example/\xc3\xa9\xe9"_ba
                                                          << "https://c.example/%C3%A9%E9"_ba;
    QTest::newRow("cut sequence") << "https://c.example/\xe2\x82"_ba
                                  << "https://c.example/%E2%82"_ba;
    QTest::newRow("overlong slash") << "https://c.example/\xc0\xaf"_ba
                                    << "https://c.example/%C0%AF"_ba;
    QTest::newRow("overlong three bytes") << "https://c.example/\xe0\x80\xaf"_ba
                                          << "https://c.example/%E0%80%AF"_ba;
    QTest::newRow("surrogate") << "https://c.example/\xed\xa0\x80"_ba
                               << "https://c.example/%ED%A0%80"_ba;
    QTest::newRow("beyond U+10FFFF") << "https://c.example/\xf4\x90\x80\x80"_ba
                                     << "https://c.example/%F4%90%80%80"_ba;
}

void TestLinkBytes::asUtf8()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, expected);
    const std::string link = LinkBytes::asUtf8(given.toStdString());
    QCOMPARE(QByteArray::fromStdString(link), expected);
    QVERIFY(LinkBytes::isUtf8(link));
}

QTEST_APPLESS_MAIN(TestLinkBytes)
#include "tst_linkbytes.moc"
