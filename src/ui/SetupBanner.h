// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ShadowCaster.h"

class QPushButton;
class Store;

// The blue notice shown while Corvane is not the default browser, with the "Make Default" button
// that asks the Store to make it so.
class SetupBanner final : public ShadowCaster {
    Q_OBJECT

public:
    explicit SetupBanner(Store& store, QWidget* parent = nullptr);

    QPushButton* makeDefaultButton() const { return m_button; }

    DropShadow dropShadow() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* m_button;
};
