// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QString>

// One row of the browser chooser: its key (a digit, or none), the browser's icon and its name,
// shortened with an ellipsis when wider than `maximumTextWidth`, keeping its last `keep`
// characters (a profile's part), as the pickers shorten it (the whole name is then its tooltip).
// Rows without a key leave the key's column empty, so every name starts at the same place. A row
// under the pointer is tinted, the focused one more strongly and ringed.
class ChooserRow final : public QAbstractButton {
    Q_OBJECT

public:
    ChooserRow(const QIcon& icon, const QString& name, const QString& key, int maximumTextWidth,
               qsizetype keep = 0, QWidget* parent = nullptr);

    // The name as drawn: whole, or shortened.
    const QString& shownText() const { return m_shown; }
    const QString& key() const { return m_key; }
    bool isHovered() const { return m_hovered; }
    // Where the key, the icon and the name are drawn: from the leading edge, so right to left
    // the key is at the right.
    QRect keyArea() const;
    QRect iconArea() const;
    QRect textArea() const;

    QSize sizeHint() const override;

    static constexpr int kIconSize = 20;
    // Between the row's edge and its key, the key and the icon, the icon and the name.
    static constexpr int kPadding = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int keyColumnWidth() const;

    QString m_key;
    QString m_shown;
    bool m_hovered = false;
};
