#pragma once

#include <QProxyStyle>

// Fusion with menu icons drawn at a given size instead of the style's own.
class MenuIconStyle final : public QProxyStyle {
    Q_OBJECT

public:
    explicit MenuIconStyle(int iconSize);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    int m_iconSize;
};
