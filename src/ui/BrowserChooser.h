// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class ChooserRow;
class QCheckBox;
class QPushButton;
class Store;
class TextLabel;

// The small window a link whose rule says "Ask each time" brings up: the link's host, then the
// installed browsers with their icons, each followed by its profiles (as the pickers offer them).
// The first ten rows have keys, 1 to 9 and 0; Return chooses the focused row (the first, as it
// opens), a click any. Escape, Cancel or closing it cancels; focus going elsewhere does not, so a
// link is never lost to another window coming forward. Under the rows it can offer to remember
// the choice, and say how many more links wait for one. It shows near the pointer, or centred on
// the screen where the pointer's position cannot be read (Wayland), and takes focus. Long names
// are shortened with an ellipsis, as the pickers shorten them (a profile's part stays). It tells
// of one outcome, once, and then closes.
class BrowserChooser final : public QWidget {
    Q_OBJECT

public:
    // `host` names the link in the heading; empty for a link without one.
    BrowserChooser(Store& store, const QString& host, QWidget* parent = nullptr);

    // Shows the chooser where it belongs and gives it focus.
    void present();

    // Offers "Always open `domain` in the chosen browser", or the same for links from the
    // application `name`: a check box, off.
    void offerToRememberSite(const QString& domain);
    void offerToRememberApp(const QString& name);
    // Says how many more links wait for a choice after this one; none hides it.
    void setWaiting(qsizetype count);

    const QList<ChooserRow*>& rows() const { return m_rows; }
    // What each row chooses, in order: BROWSER-ID or BROWSER-ID:PROFILE (BrowserChoice).
    const QStringList& choices() const { return m_choices; }
    // The check box that remembers the choice; null until one is offered.
    QCheckBox* rememberBox() const { return m_remember; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The waiting count's line.
    TextLabel* waitingLabel() const { return m_waiting; }

    // The widest a heading or a row's text gets, in pixels: longer names are shortened (a row's
    // whole name is its tooltip), so the chooser stays on the screen.
    static constexpr int kMaximumTextWidth = 420;

Q_SIGNALS:
    // `remember`: the check box was ticked.
    void chosen(const QString& choice, bool remember);
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void offerToRemember(const QString& text);
    void choose(qsizetype index);
    void finish(bool chosenOne, const QString& choice = QString());

    QList<ChooserRow*> m_rows;
    QStringList m_choices;
    TextLabel* m_waiting = nullptr;
    QCheckBox* m_remember = nullptr;
    QPushButton* m_cancel = nullptr;
    // The row Return chooses: the focused one, or the last one focused.
    qsizetype m_current = 0;
    bool m_finished = false;
};
