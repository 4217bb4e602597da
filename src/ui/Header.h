// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// The banner at the top of the window: the program's icon tile (42 by 42, radius 11, a blue
// gradient with a soft accent shadow, the white "arrow.triangle.branch" symbol), then "Corvane"
// and its tagline.
class Header final : public QWidget {
    Q_OBJECT

public:
    explicit Header(QWidget* parent = nullptr);
};
