// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>

class QFontMetrics;
class QMenu;
class Store;

// The one control that chooses a browser: a pop-up button at its natural size whose menu lists
// the Store's installed browsers (18-px icon and name), each followed by its profiles when it has
// more than one ("Google Chrome — Work"), and after a separator "Ask each time", headed by a
// "Choose…" row while the selection names neither; the current row is checked. A long name makes
// the button no wider than kMaxTextWidth: the browser's name loses its end, a profile's name
// stays, and the tooltip shows it whole.
// Like a combo box it opens with Space, Return, Enter and Alt+Down, and a menu opened from the
// keyboard starts at the current row. It never changes the Store: the caller holds the selection
// and is told of the user's choice.
class BrowserPicker final : public QPushButton {
    Q_OBJECT

public:
    explicit BrowserPicker(Store& store, QWidget* parent = nullptr);

    // The caller's value: a browser ID, or BROWSER-ID:PROFILE (BrowserChoice), possibly empty or
    // of a browser that is not installed.
    void setSelection(const QString& choice);
    const QString& selection() const { return m_selection; }

    // What the choice is for, as screen readers name the picker: "Browser for example.com"
    // reads "Browser for example.com: Firefox".
    void setPurpose(const QString& purpose);

    // The pop-up menu, rebuilt from the Store now (it is also rebuilt each time it opens).
    QMenu* rebuildMenu();

    // The name as the button draws it at its current width.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kIconSize = 18;
    // The widest a name is drawn on the button, and the room between the name and the arrow.
    static constexpr int kMaxTextWidth = 160;
    static constexpr int kArrowGap = 8;

    // A browser's name as a row of a menu of browsers shows it, in `metrics`: shortened when it
    // is wider than such a row draws a name, keeping its last `keep` characters (a profile's part).
    static QString menuText(const QFontMetrics& metrics, const QString& name, qsizetype keep = 0);

    // Whether `choice` is something a link can go to: an installed browser, or asking.
    static bool isUsable(const Store& store, const QString& choice);

Q_SIGNALS:
    // The user picked a row: a browser's ID or BROWSER-ID:PROFILE, or for the placeholder the
    // selection it already had.
    void chosen(const QString& choice);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateFace();
    void updateToolTip();
    void updateAccessibleName();
    // The room for the name inside the button at `width`.
    int textRoom(int width) const;

    Store& m_store;
    QMenu* m_menu;
    QString m_selection;
    // The name and image on the button, the name as written, and how much of its end (the
    // profile's part) a shortened name keeps.
    QString m_name;
    qsizetype m_keep = 0;
    QPixmap m_face;
    QString m_purpose;
    bool m_openedByKey = false;
};
