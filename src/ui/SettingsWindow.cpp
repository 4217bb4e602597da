// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SettingsWindow.h"

#include "ui/ContentView.h"
#include "ui/MemoryRelease.h"

#include <QAction>
#include <QApplication>
#include <QHideEvent>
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

SettingsWindow::SettingsWindow(Store& store, QWidget* parent)
    : QWidget(parent, Qt::Window), m_store(store)
{
    setWindowTitle(tr("Corvane"));
    setWindowIcon(QIcon(u":/icons/org.corvane.Corvane.svg"_s));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(kMinimumSize);
    resize(kSize);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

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

void SettingsWindow::showEvent(QShowEvent* event)
{
    if (!m_content) {
        m_content = new ContentView(m_store, this);
        layout()->addWidget(m_content);
        m_content->show();
    }
    QWidget::showEvent(event);
}

void SettingsWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A closed window holds nothing of its content: it is built afresh when the window shows
    // again. Deleted once the event loop turns, since the hiding may come from within it.
    if (m_content && !event->spontaneous()) {
        layout()->removeWidget(m_content);
        // With it go the window's platform resources (its backing store, as large as the window),
        // made again when it next shows, and what the allocator keeps.
        connect(m_content, &QObject::destroyed, this, [this] {
            if (!isVisible())
                destroy();
            MemoryRelease::afterWindowClosed();
        });
        m_content->deleteLater();
        m_content = nullptr;
    }
}
