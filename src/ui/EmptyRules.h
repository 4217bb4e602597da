// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class TextLabel;

// The placeholder of a card without rules: a large light symbol, a title and a centred hint,
// 6 px apart, padded 28 px top and bottom across the card's full width.
class EmptyRules final : public QWidget {
    Q_OBJECT

public:
    EmptyRules(const QString& symbol, const QString& title, const QString& hint,
               QWidget* parent = nullptr);

    TextLabel* titleLabel() const { return m_title; }
    TextLabel* hintLabel() const { return m_hint; }

private:
    TextLabel* m_title;
    TextLabel* m_hint;
};
