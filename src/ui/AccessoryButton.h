// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>

// A borderless button of a section's title row: the "plus" symbol followed by its title, both in
// the accent colour, at the size of its label. The label dims while the button is pressed.
class AccessoryButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit AccessoryButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int symbolSize() const;
};
