// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QWidget>

// A background that fills itself with one colour and paints, beneath its descendants, the
// shadows and outer borders of every visible ShadowCaster among them.
class ShadowSurface final : public QWidget {
    Q_OBJECT

public:
    explicit ShadowSurface(const QColor& background, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
};
