// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/RuleCheck.h"

#include <QWidget>

#include <optional>

class BrowserPicker;
class ElidedLabel;
class RemoveButton;
class Store;

// What an app-rule row and a site-rule row share: the leading 30-px badge, the name over a
// subtitle, a browser picker and a remove button, 12 px apart, padded 14 px left and right and
// 10 px top and bottom. The whole padded rectangle is the hover area that raises the remove
// button. The subtitle tells whether the rule's browser is installed, or else what else keeps the
// rule from applying (RuleCheck), again whenever the Store's browsers or rules change; the picker
// and the button act on the rule through the subclass.
class RuleRowFrame : public QWidget {
    Q_OBJECT

public:
    BrowserPicker* picker() const { return m_picker; }
    RemoveButton* removeButton() const { return m_remove; }
    ElidedLabel* titleLabel() const { return m_title; }
    ElidedLabel* subtitleLabel() const { return m_subtitle; }
    bool isHovering() const;

    static constexpr int kBadgeSize = 30;

protected:
    // `found`, `asking` and `missing` are the subtitles for an installed browser, for asking
    // each time and for a missing browser: each reads on into the picker's name. `index` is the
    // rule's place in its list of the Store.
    RuleRowFrame(Store& store, qsizetype index, QWidget* badge, Qt::TextElideMode titleElision,
                 const QString& found, const QString& asking, const QString& missing,
                 QWidget* parent);

    // The rule as the row shows it; its browser as a BrowserChoice text (BROWSER-ID or
    // BROWSER-ID:PROFILE), the picker's value.
    virtual QString ruleBrowserId() const = 0;
    virtual void chooseBrowser(const QString& choice) = 0;
    virtual void removeRule() = 0;
    // What keeps the rule from applying, if anything.
    virtual std::optional<RuleProblem> ruleProblem() const = 0;

    // Shows the rule: its name, its browser and the subtitle.
    void showRule(const QString& title);

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    Store& m_store;
    // The rule's place in its list: of two rules alike in every field, the later one is overruled.
    qsizetype m_index;

private:
    void showSubtitle();
    QString problemText(const RuleProblem& problem) const;
    void followPointer();

    QString m_found;
    QString m_asking;
    QString m_missing;
    BrowserPicker* m_picker;
    RemoveButton* m_remove;
    ElidedLabel* m_title;
    ElidedLabel* m_subtitle;
};
