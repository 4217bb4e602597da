#include "ui/MenuIconStyle.h"

#include <QStyleFactory>

using namespace Qt::StringLiterals;

MenuIconStyle::MenuIconStyle(int iconSize)
    : QProxyStyle(QStyleFactory::create(u"Fusion"_s)), m_iconSize(iconSize)
{}

int MenuIconStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                               const QWidget* widget) const
{
    if (metric == PM_SmallIconSize)
        return m_iconSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}
