// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/LightAppearance.h"

#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/IconTheme.h"
#include "ui/Palette.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace LightAppearance {

// Builds one light palette and sets it on the whole application or on a single widget. palette()
// makes a new one on each call, from Fusion's standard colours overlaid with the window's own.
// install() sets the style, the palette, the menus' font and the icon theme in turn; apply() needs
// none of that state and only sets the palette on its widget.
QPalette palette()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"Fusion"_s));
    // Without the Fusion style the palette is derived from white instead.
    QPalette result = fusion ? fusion->standardPalette() : QPalette(Qt::white);
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        const auto group = static_cast<QPalette::ColorGroup>(g);
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto role = static_cast<QPalette::ColorRole>(r);
            // Setting a role to the colour it already has is not idle: it marks the role as
            // explicitly set, so it no longer gives way to an inherited palette.
            result.setColor(group, role, result.color(group, role));
        }
        result.setColor(group, QPalette::Window, Palette::canvas());
        result.setColor(group, QPalette::Base, Palette::card());
        result.setColor(group, QPalette::Highlight, Palette::accent());
        result.setColor(group, QPalette::HighlightedText, Qt::white);
        result.setColor(group, QPalette::Link, Palette::accent());
        // Disabled text keeps Fusion's colours, so it can still be told from enabled text.
        if (group != QPalette::Disabled) {
            result.setColor(group, QPalette::WindowText, Palette::ink());
            result.setColor(group, QPalette::Text, Palette::ink());
            result.setColor(group, QPalette::ButtonText, Palette::ink());
            result.setColor(group, QPalette::PlaceholderText, Palette::muted());
        }
    }
    return result;
}

void install(QApplication& application)
{
    // The application takes ownership of the new style, and that style of Fusion. If Fusion cannot
    // be made, the current style stays.
    if (QStyle* fusion = QStyleFactory::create(u"Fusion"_s))
        application.setStyle(new FocusRing::Style(fusion));
    QApplication::setPalette(palette());
    // Menus set their rows in the window's type, not at the desktop's own size.
    QApplication::setFont(Fonts::ui(Fonts::kControlSize), "QMenu");
    IconTheme::install();
}

void apply(QWidget* widget)
{
    widget->setPalette(palette());
}

} // namespace LightAppearance
