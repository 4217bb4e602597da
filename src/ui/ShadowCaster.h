// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "ui/DropShadow.h"

// A widget whose shadow (and outer border half) falls outside its own rectangle. The nearest
// ShadowSurface among its ancestors paints that part; the widget paints the rest itself.
class ShadowCaster : public QWidget {
    Q_OBJECT

public:
    explicit ShadowCaster(QWidget* parent = nullptr);

    // What the surface paints behind this widget, in the widget's own coordinates.
    virtual DropShadow dropShadow() const = 0;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateSurface();
    QRect m_painted;
};
