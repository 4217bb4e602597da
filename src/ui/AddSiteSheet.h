// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class BrowserPicker;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class Store;
class TextLabel;

// The form in which the user types a site and picks the browser for it, shown modal to the
// settings window, 400 px wide. Its fields start afresh with each sheet. The Store decides
// whether the text is a site: an accepted entry closes the sheet, a rejected one shows a message
// until the text is next edited. Escape or "Cancel" close it without storing anything.
class AddSiteSheet final : public QDialog {
    Q_OBJECT

public:
    explicit AddSiteSheet(Store& store, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    BrowserPicker* picker() const { return m_picker; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QDialogButtonBox* buttons() const { return m_buttons; }
    TextLabel* message() const { return m_message; }

    // The chosen browser as a BrowserChoice text: BROWSER-ID or BROWSER-ID:PROFILE.
    const QString& browserId() const { return m_browserId; }
    bool isInvalid() const { return m_invalid; }

    // Hands the text as typed and the chosen browser to the Store; closes on success.
    void add();

    // `text` without leading and trailing spaces and tabs (Unicode space separators and the tab
    // character; line breaks stay).
    static QString trimmedSpaces(const QString& text);

    static constexpr int kWidth = 400;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseInitialBrowser();
    void setInvalid(bool invalid);
    void updateAddButton();
    void fitHeight();

    Store& m_store;
    QWidget* m_surface = nullptr;
    QLineEdit* m_field;
    BrowserPicker* m_picker;
    TextLabel* m_message;
    QDialogButtonBox* m_buttons;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_addButton = nullptr;
    QString m_browserId;
    bool m_invalid = false;
    bool m_shown = false;
};
