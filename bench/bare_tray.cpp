// corvane_bare_tray: a Qt Widgets program with a tray icon and nothing else, the memory floor the
// link latency benchmark sets the idle instance against. It runs until it is ended.
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkCyan);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.show();
    return app.exec();
}
