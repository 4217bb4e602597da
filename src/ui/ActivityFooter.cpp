#include "ui/ActivityFooter.h"

#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/StatusDot.h"

#include "model/Store.h"

#include <QHBoxLayout>

ActivityFooter::ActivityFooter(Store& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_dot(new StatusDot(6, this)),
      m_label(new ElidedLabel(Fonts::ui(11), Palette::muted(), this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addStretch(1);
    layout->addWidget(m_dot, 0, Qt::AlignVCenter);
    layout->addWidget(m_label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    m_label->setAccessibleDescription(tr("Status"));
    connect(&m_store, &Store::isDefaultBrowserChanged, this, &ActivityFooter::showState);
    connect(&m_store, &Store::editFailed, this, &ActivityFooter::showFailure);
    showState();
}

QColor ActivityFooter::readyColour()
{
    // At 75 %, in whole 8-bit steps.
    QColor colour = Palette::ready();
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
    m_label->setText(ready ? tr("Ready. Links are routed as you click them.")
                           : tr("Waiting to become the default browser."));
}

void ActivityFooter::showFailure(const QString& error)
{
    m_dot->setColour(Palette::error());
    m_label->setText(tr("Could not save the change: %1").arg(error));
}
