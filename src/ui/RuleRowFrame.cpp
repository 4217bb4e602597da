// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RuleRowFrame.h"

#include "ui/BrowserPicker.h"
#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/RemoveButton.h"

#include "model/BrowserChoice.h"
#include "model/Routing.h"
#include "model/Store.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

RuleRowFrame::RuleRowFrame(Store& store, qsizetype index, QWidget* badge,
                           Qt::TextElideMode titleElision, const QString& found,
                           const QString& asking, const QString& missing, QWidget* parent)
    : QWidget(parent), m_store(store), m_index(index), m_found(found), m_asking(asking),
      m_missing(missing), m_picker(new BrowserPicker(store)), m_remove(new RemoveButton),
      m_title(new ElidedLabel(Fonts::ui(13, QFont::Medium), Palette::ink(), nullptr, titleElision)),
      m_subtitle(new ElidedLabel(Fonts::ui(11), Palette::muted(), nullptr, Qt::ElideRight))
{
    // The parts become the row's children as the layout takes them, in the order they are
    // shown: the order screen readers read them in.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    badge->setParent(this);
    badge->setFixedSize(kBadgeSize, kBadgeSize);
    layout->addWidget(badge, 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->addWidget(m_title);
    text->addWidget(m_subtitle);
    // The text column takes the free space, which pushes picker and button to the trailing edge.
    layout->addLayout(text, 1);
    layout->addWidget(m_picker, 0, Qt::AlignVCenter);
    layout->addWidget(m_remove, 0, Qt::AlignVCenter);

    // Whether a rule applies depends on the browsers and on the rules before it.
    connect(&m_store, &Store::browsersChanged, this, &RuleRowFrame::showSubtitle);
    connect(&m_store, &Store::siteRulesChanged, this, &RuleRowFrame::showSubtitle);
    connect(&m_store, &Store::appRulesChanged, this, &RuleRowFrame::showSubtitle);
    connect(m_picker, &BrowserPicker::chosen, this, &RuleRowFrame::chooseBrowser);
    connect(m_remove, &RemoveButton::clicked, this, &RuleRowFrame::removeRule);
    // While the picker's menu is open the row hears nothing of the pointer, which may leave it
    // meanwhile: once the menu has gone, the row looks where the pointer is.
    connect(m_picker->menu(), &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, &RuleRowFrame::followPointer); });
}

void RuleRowFrame::followPointer()
{
    m_remove->setHovering(isVisible() && rect().contains(mapFromGlobal(QCursor::pos())));
}

void RuleRowFrame::showRule(const QString& title)
{
    m_title->setText(title);
    setAccessibleName(title);
    m_picker->setPurpose(tr("Browser for %1").arg(title));
    m_remove->setAccessibleName(tr("Remove rule for %1").arg(title));
    m_picker->setSelection(ruleBrowserId());
    showSubtitle();
}

void RuleRowFrame::showSubtitle()
{
    // What `corvane check` says of the rule comes first: an overruled rule never applies,
    // whatever its browser.
    const QString choice = ruleBrowserId();
    const std::optional<RuleProblem> problem = ruleProblem();
    m_subtitle->setText(problem                                     ? problemText(*problem)
                        : !BrowserPicker::isUsable(m_store, choice) ? m_missing
                        : choice == Routing::askId()                ? m_asking
                                                                    : m_found);
}

QString RuleRowFrame::problemText(const RuleProblem& problem) const
{
    const bool site = problem.target == RuleProblem::Target::Site;
    switch (problem.kind) {
    case RuleProblem::Kind::BrowserMissing:
        return m_missing;
    case RuleProblem::Kind::ProfileMissing:
        return tr("Profile not found, opening without it");
    case RuleProblem::Kind::AppMissing:
        return tr("App not found, rule not used");
    case RuleProblem::Kind::Overruled:
        break;
    }
    return site ? tr("An earlier rule for this site wins")
                : tr("An earlier rule for this app wins");
}

bool RuleRowFrame::isHovering() const
{
    return m_remove->isHovering();
}

void RuleRowFrame::enterEvent(QEnterEvent* event)
{
    m_remove->setHovering(true);
    QWidget::enterEvent(event);
}

void RuleRowFrame::leaveEvent(QEvent* event)
{
    m_remove->setHovering(false);
    QWidget::leaveEvent(event);
}
