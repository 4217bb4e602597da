// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/AccessoryButton.h"

class QMenu;
class Store;

// "Add App": a pull-down menu offering the running applications that can get a rule (16-px
// icons; "App" for one without a name) and "Choose from Applications…", which opens the
// application chooser. Every choice goes to Store::addAppRule(forAppAt:).
class AddAppMenu final : public AccessoryButton {
    Q_OBJECT

public:
    explicit AddAppMenu(Store& store, QWidget* parent = nullptr);

    // The menu, built now from one read of the running candidates (it is built afresh each time
    // it opens).
    QMenu* rebuildMenu();
    // Lets the user pick installed applications and adds a rule for each, in the chooser's order.
    void chooseApp();

    static constexpr int kIconSize = 16;

private:
    void popUp();

    Store& m_store;
    QMenu* m_menu;
};
