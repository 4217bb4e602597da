// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ActivityFooter.h"

#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/StatusDot.h"

#include "model/RuleCheck.h"
#include "model/Store.h"

#include <QHBoxLayout>

#include <algorithm>

// Turns the Store's signals into one dot colour and one line of text. Five of them lead to
// showState, which reads everything again from the Store, so it does not matter which one fired or
// how many changes came before. The sixth, editFailed, leads to showFailure, which overwrites dot
// and text. The closing call to showState fills the line before any signal has arrived.
ActivityFooter::ActivityFooter(Store& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_dot(new StatusDot(6, this)),
      m_label(new ElidedLabel(Fonts::ui(11), Palette::muted(), this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // This stretch and the equal one after the label share the spare width, which keeps dot and
    // text centred together.
    layout->addStretch(1);
    layout->addWidget(m_dot, 0, Qt::AlignVCenter);
    layout->addWidget(m_label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    m_label->setAccessibleDescription(tr("Status"));
    connect(&m_store, &Store::isDefaultBrowserChanged, this, &ActivityFooter::showState);
    // The count of rules that cannot apply follows the rules, the browsers and the default.
    for (const auto changed : {&Store::browsersChanged, &Store::appRulesChanged,
                               &Store::siteRulesChanged, &Store::defaultBrowserIdChanged})
        connect(&m_store, changed, this, &ActivityFooter::showState);
    connect(&m_store, &Store::editFailed, this, &ActivityFooter::showFailure);
    showState();
}

QColor ActivityFooter::readyColour()
{
    // At 75 %, in whole 8-bit steps.
    QColor colour = Palette::ready();
    // 255 * 0.75 is 191.25, which rounds to an alpha of 191.
    colour.setAlpha(qRound(255 * 0.75));
    return colour;
}

QColor ActivityFooter::waitingColour()
{
    return Palette::withOpacity(Palette::muted(), 0.4);
}

void ActivityFooter::showState()
{
    const bool ready = m_store.isDefaultBrowser();
    m_dot->setColour(ready ? readyColour() : waitingColour());
    QString text = ready ? tr("Ready. Links are routed as you click them.")
                         : tr("Waiting to become the default browser.");
    // The check runs afresh on each call, so the number matches the Store at this moment.
    const QList<RuleProblem> found = RuleCheck(m_store).all();
    // The default browser is not a rule: its picker shows its own state.
    const auto problems = std::count_if(found.cbegin(), found.cend(), [](const RuleProblem& p) {
        return p.target != RuleProblem::Target::Default;
    });
    // No problems leave the sentence as it is, one gets its own singular wording, and three would
    // append "3 rules cannot apply; see their rows."
    if (problems == 1)
        text += u' ' + tr("1 rule cannot apply; see its row.");
    else if (problems > 1)
        text += u' ' + tr("%1 rules cannot apply; see their rows.").arg(problems);
    m_label->setText(text);
}

// The failure is not remembered in a member, so the next showState replaces it without any reset.
void ActivityFooter::showFailure(const QString& error)
{
    m_dot->setColour(Palette::error());
    m_label->setText(tr("Could not save the change: %1").arg(error));
}
