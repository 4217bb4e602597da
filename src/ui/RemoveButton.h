// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>

// A rule row's borderless remove button: the "xmark.circle.fill" symbol at 14 px in the muted
// colour, at 90 % opacity while the pointer is over its row or the button has the keyboard focus
// and 35 % otherwise. With the focus it also draws an accent ring around the symbol.
class RemoveButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit RemoveButton(QWidget* parent = nullptr);

    void setHovering(bool hovering);
    bool isHovering() const { return m_hovering; }
    qreal symbolOpacity() const { return m_hovering || hasFocus() ? 0.9 : 0.35; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hovering = false;
};
