#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;
class Store;

// The small window a link whose rule says "Ask each time" brings up: the link's host, then the
// installed browsers with their icons, each followed by its profiles (as the pickers offer them),
// numbered. 1 to 9 choose a browser, Return the first, a
// click any; Escape cancels, and so does focus leaving the window. It shows near the pointer, or
// centred on the screen where the pointer's position cannot be read (Wayland), and takes focus.
// Long names are shortened with an ellipsis.
// It tells of one outcome, once, and then closes.
class BrowserChooser final : public QWidget {
    Q_OBJECT

public:
    // `host` names the link in the heading; empty for a link without one.
    BrowserChooser(Store& store, const QString& host, QWidget* parent = nullptr);

    // Shows the chooser where it belongs and gives it focus.
    void present();

    const QList<QPushButton*>& rows() const { return m_rows; }
    // What each row chooses, in order: BROWSER-ID or BROWSER-ID:PROFILE (BrowserChoice).
    const QStringList& choices() const { return m_choices; }

    static constexpr int kIconSize = 20;
    // The widest a heading or a row's text gets, in pixels: longer names are shortened (a row's
    // whole name is its tooltip), so the chooser stays on the screen.
    static constexpr int kMaximumTextWidth = 420;

Q_SIGNALS:
    void chosen(const QString& choice);
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void choose(qsizetype index);
    void finish(bool chosenOne, const QString& choice = QString());

    QList<QPushButton*> m_rows;
    QStringList m_choices;
    bool m_finished = false;
};
