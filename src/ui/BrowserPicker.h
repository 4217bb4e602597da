#pragma once

#include <QPushButton>
#include <QString>

class QMenu;
class Store;

// The one control that chooses a browser: a pop-up button at its natural size whose menu lists
// the Store's installed browsers (18-px icon and name), each followed by its profiles when it has
// more than one ("Google Chrome — Work"), headed by a "Choose…" row while the selection names no
// installed browser. It never changes the Store: the caller holds the
// selection and is told of the user's choice.
class BrowserPicker final : public QPushButton {
    Q_OBJECT

public:
    explicit BrowserPicker(Store& store, QWidget* parent = nullptr);

    // The caller's value: a browser ID, or BROWSER-ID:PROFILE (BrowserChoice), possibly empty or
    // of a browser that is not installed.
    void setSelection(const QString& choice);
    const QString& selection() const { return m_selection; }

    // The pop-up menu, rebuilt from the Store now (it is also rebuilt each time it opens).
    QMenu* rebuildMenu();

    static constexpr int kIconSize = 18;

Q_SIGNALS:
    // The user picked a row: a browser's ID or BROWSER-ID:PROFILE, or for the placeholder the
    // selection it already had.
    void chosen(const QString& choice);

private:
    void updateFace();

    Store& m_store;
    QMenu* m_menu;
    QString m_selection;
};
