// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Header.h"

#include "ui/Fonts.h"
#include "ui/HeaderTile.h"
#include "ui/Palette.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Lays out the tile at the left and a column with the name and the tagline beside it. All of it is
// built once here, and the child widgets are deleted with the header.
Header::Header(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(new HeaderTile(this), 0, Qt::AlignVCenter);

    // Made without a parent: addLayout() below hands the column to the outer layout.
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(
        new TextLabel(u"Corvane"_s, Fonts::ui(22, QFont::DemiBold), Palette::ink(), this));
    text->addWidget(new TextLabel(tr("Open every link in the right browser."), Fonts::ui(13),
                                  Palette::muted(), this));
    layout->addLayout(text);
    // Takes up the spare width, so the tile and the text stay together at the left.
    layout->addStretch(1);
}
