#pragma once

#include <QWidget>

class ContentView;
class Store;

// The one settings window: created on first use and kept after closing, so its state survives.
// Carries the window's keys (Ctrl for Command): Quit, Close, and the Edit actions, which go to
// the focused control.
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kSize{560, 660};
    static constexpr QSize kMinimumSize{500, 520};

    explicit SettingsWindow(Store& store, QWidget* parent = nullptr);

    ContentView* content() const { return m_content; }

private:
    ContentView* m_content = nullptr;
};
