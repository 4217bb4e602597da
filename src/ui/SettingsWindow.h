// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class ContentView;
class Store;

// The one settings window: created on first use and kept after closing, so its place and size
// survive; its content is built each time it shows and deleted when it hides, so a closed window
// costs no memory. Carries the window's keys (Ctrl for Command): Quit, Close, and the Edit
// actions, which go to the focused control.
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kSize{560, 660};
    static constexpr QSize kMinimumSize{500, 520};

    explicit SettingsWindow(Store& store, QWidget* parent = nullptr);

    // The content while the window is shown, else null.
    ContentView* content() const { return m_content; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Store& m_store;
    ContentView* m_content = nullptr;
};
