// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/EmptyRules.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QVBoxLayout>

// Stacks a symbol, a title and a hint in one column. The two labels are made in the initialiser
// list as children of this widget, which deletes them, and their pointers are kept for the
// accessors. The symbol is needed only here, so no pointer to it is kept.
EmptyRules::EmptyRules(const QString& symbol, const QString& title, const QString& hint,
                       QWidget* parent)
    : QWidget(parent),
      m_title(new TextLabel(title, Fonts::ui(13, QFont::Medium), Palette::ink(), this)),
      m_hint(new TextLabel(hint, Fonts::ui(12), Palette::muted(), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 28, 0, 28);
    layout->setSpacing(6);
    layout->addWidget(
        new SymbolView(symbol, 22, QFont::Light, Palette::withOpacity(Palette::muted(), 0.6), this),
        0, Qt::AlignHCenter);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignHCenter);
    // Added without an alignment, so the label gets the full width to wrap in; its own alignment
    // centres the text.
    layout->addWidget(m_hint);
}
