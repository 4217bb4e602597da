#include "ui/SettingsWindow.h"

#include "ui/ContentView.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeySequence>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// An Edit action: sends `slot` to whichever control has the focus, as a menu item with no target
// of its own would.
void addEditAction(QWidget* window, const QString& title, const QKeySequence& keys,
                   const char* slot)
{
    auto* action = new QAction(title, window);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, window, [slot] {
        if (QWidget* focus = QApplication::focusWidget())
            QMetaObject::invokeMethod(focus, slot);
    });
    window->addAction(action);
}

} // namespace

SettingsWindow::SettingsWindow(Store& store, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(tr("Corvane"));
    setWindowIcon(QIcon(u":/icons/org.corvane.Corvane.svg"_s));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(kMinimumSize);
    resize(kSize);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_content = new ContentView(store, this);
    layout->addWidget(m_content);

    auto* quit = new QAction(tr("Quit Corvane"), this);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
    addAction(quit);

    auto* close = new QAction(tr("Close"), this);
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    addEditAction(this, tr("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), "undo");
    addEditAction(this, tr("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "redo");
    addEditAction(this, tr("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), "cut");
    addEditAction(this, tr("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), "copy");
    addEditAction(this, tr("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), "paste");
    addEditAction(this, tr("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), "selectAll");
}
