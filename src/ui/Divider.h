#pragma once

#include <QWidget>

// A hairline between two rows of a card: 1 px high, starting `inset` px from the leading edge.
class Divider final : public QWidget {
    Q_OBJECT

public:
    explicit Divider(int inset, QWidget* parent = nullptr);

    int inset() const { return m_inset; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_inset;
};
