// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

// Fusion with menu icons drawn at a given size instead of the style's own. In a menu with
// checkable rows each row has a column of its own before the icon, where the checked row shows a
// check mark, as menus that pick one of several do; the icon is drawn as it is, unframed.
class MenuIconStyle final : public QProxyStyle {
    Q_OBJECT

public:
    explicit MenuIconStyle(int iconSize);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // The width of the check mark's column.
    static constexpr int kCheckColumn = 20;

private:
    int m_iconSize;
};
