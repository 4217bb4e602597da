// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class TextLabel;

// A titled block of the settings window: the title in upper case (11 px semibold, letter spacing
// +0.6, muted) with an optional accessory at the right whose text shares the title's baseline,
// the content below it (as a rule a Card) and an optional footnote (11 px regular, muted). Title
// and footnote are inset 4 px on both sides; the three parts are 8 px apart.
class SectionBlock final : public QWidget {
    Q_OBJECT

public:
    SectionBlock(const QString& title, const std::optional<QString>& footnote, QWidget* trailing,
                 QWidget* content, QWidget* parent = nullptr);

    // The title as given, and as shown.
    const QString& title() const { return m_title; }
    QString displayedTitle() const;
    // The footnote's label, or none.
    TextLabel* footnoteLabel() const { return m_footnote; }
    QWidget* trailing() const { return m_trailing; }
    QWidget* content() const { return m_content; }

private:
    QString m_title;
    TextLabel* m_titleLabel = nullptr;
    TextLabel* m_footnote = nullptr;
    QWidget* m_trailing = nullptr;
    QWidget* m_content = nullptr;
};
