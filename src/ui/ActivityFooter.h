// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class ElidedLabel;
class StatusDot;
class Store;

// The one-line status at the bottom of the window: a green dot and "Ready…" while Corvane is the
// default browser, a grey dot and "Waiting…" while it is not, followed by how many rules cannot
// apply (RuleCheck) when any; after an edit that could not be saved, what went wrong, until the
// next change. The line never wraps; it loses characters from
// its middle when it does not fit.
class ActivityFooter final : public QWidget {
    Q_OBJECT

public:
    explicit ActivityFooter(Store& store, QWidget* parent = nullptr);

    ElidedLabel* label() const { return m_label; }
    StatusDot* dot() const { return m_dot; }

    // The desktop's green, as the dot shows it while Corvane is the default browser.
    static QColor readyColour();
    static QColor waitingColour();

private:
    void showState();
    void showFailure(const QString& error);

    Store& m_store;
    StatusDot* m_dot;
    ElidedLabel* m_label;
};
