// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class BrowserPicker;
class SectionBlock;
class Store;

// "Default browser": the browser for links from any app without a rule of its own, chosen with a
// BrowserPicker bound to Store::defaultBrowserId.
class DefaultBrowserSection final : public QWidget {
    Q_OBJECT

public:
    explicit DefaultBrowserSection(Store& store, QWidget* parent = nullptr);

    BrowserPicker* picker() const { return m_picker; }
    SectionBlock* block() const { return m_block; }

private:
    void choose(const QString& choice);

    Store& m_store;
    BrowserPicker* m_picker;
    SectionBlock* m_block;
};
