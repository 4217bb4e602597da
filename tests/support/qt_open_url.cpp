// SPDX-License-Identifier: GPL-3.0-or-later
// An application that opens links the way Qt programs do: QDesktopServices::openUrl, which on a
// freedesktop session starts xdg-open detached (a double fork). Stays a while afterwards, as a
// real application does.
//
//   qt-open-url URL...
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        if (!QDesktopServices::openUrl(QUrl(QString::fromLocal8Bit(argv[i]))))
            ++failures;
    }
    QTimer::singleShot(3000, &app, &QCoreApplication::quit);
    app.exec();
    return failures == 0 ? 0 : 1;
}
