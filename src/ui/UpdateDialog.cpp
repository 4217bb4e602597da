// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/UpdateDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds a dialog from one finished check result: title() and message() turn its status into two
// labels, and the constructor adds the notes and buttons that fit. The result is read only during
// construction, so it need not outlive that call. The dialog opens no address itself; it emits the
// release page's address and leaves the opening to whoever is connected.
QLabel* plainLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // QLabel's default format guesses, and would render text that looks like HTML as rich text;
    // parts of these texts come from the feed or from network errors.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

UpdateDialog::UpdateDialog(const UpdateCheckResult& result, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Corvane"));
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);

    QLabel* heading = plainLabel(title(result), u"title"_s, this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    layout->addWidget(plainLabel(message(result), u"message"_s, this));

    auto* buttons = new QDialogButtonBox(this);
    if (result.status == UpdateCheckResult::Status::UpdateAvailable) {
        if (!result.release.notes.isEmpty()) {
            auto* notes = new QPlainTextEdit(result.release.notes, this);
            notes->setObjectName(u"notes"_s);
            notes->setReadOnly(true);
            notes->setMaximumHeight(220);
            layout->addWidget(notes);
        }
        QPushButton* open =
            buttons->addButton(tr("Open Release Page"), QDialogButtonBox::AcceptRole);
        open->setObjectName(u"openReleasePage"_s);
        open->setDefault(true);
        // Copied because the click comes after the constructor has returned, when the caller's
        // result may be gone.
        const QUrl page = result.release.pageURL;
        connect(open, &QPushButton::clicked, this,
                [this, page] { Q_EMIT releasePageRequested(page); });
        buttons->addButton(tr("Later"), QDialogButtonBox::RejectRole);
    } else {
        // Up to date and failed leave nothing to choose, so a single Ok button closes the dialog
        // through accepted().
        buttons->addButton(QDialogButtonBox::Ok);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString UpdateDialog::title(const UpdateCheckResult& result)
{
    switch (result.status) {
    case UpdateCheckResult::Status::UpdateAvailable:
        return tr("Corvane %1 is available").arg(result.release.version.toString());
    case UpdateCheckResult::Status::UpToDate:
        return tr("Corvane is up to date");
    case UpdateCheckResult::Status::Failed:
        break;
    }
    return tr("Could not check for updates");
}

QString UpdateDialog::message(const UpdateCheckResult& result)
{
    const QString current = result.currentVersion.toString();
    switch (result.status) {
    case UpdateCheckResult::Status::UpdateAvailable:
        // The date is optional in the feed. With 2025-03-01 and 0.2.0 this gives "It was released
        // on 2025-03-01. You have Corvane 0.2.0."; without a date only the second sentence
        // remains.
        if (result.release.date.isValid())
            return tr("It was released on %1. You have Corvane %2.")
                .arg(result.release.date.toString(Qt::ISODate), current);
        return tr("You have Corvane %1.").arg(current);
    case UpdateCheckResult::Status::UpToDate:
        return tr("Corvane %1 is the newest version.").arg(current);
    case UpdateCheckResult::Status::Failed:
        break;
    }
    // Only a failed check gets here, and its reason is already a whole sentence.
    return result.reason;
}
