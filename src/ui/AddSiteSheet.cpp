// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AddSiteSheet.h"

#include "ui/BrowserPicker.h"
#include "ui/FieldFrame.h"
#include "ui/Fonts.h"
#include "ui/LightAppearance.h"
#include "ui/Palette.h"
#include "ui/ShadowSurface.h"
#include "ui/SiteExamples.h"
#include "ui/TextLabel.h"

#include "model/BrowserChoice.h"
#include "model/Store.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool isTrimmed(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

AddSiteSheet::AddSiteSheet(Store& store, QWidget* parent)
    : QDialog(parent), m_store(store), m_field(new QLineEdit), m_picker(new BrowserPicker(store)),
      m_buttons(new QDialogButtonBox)
{
    // The platform orders the two buttons, as in every other dialog of the desktop.
    m_cancelButton = m_buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    m_addButton = m_buttons->addButton(tr("Add"), QDialogButtonBox::AcceptRole);
    setWindowModality(Qt::WindowModal);
    // A sheet of the window: it is neither minimised nor maximised on its own.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Add a site"));
    LightAppearance::apply(this);
    setFont(Fonts::ui(Fonts::kControlSize));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* surface = new ShadowSurface(Palette::card(), this);
    m_surface = surface;
    outer->addWidget(surface);

    auto* layout = new QVBoxLayout(surface);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(
        new TextLabel(tr("Add a site"), Fonts::ui(17, QFont::DemiBold), Palette::ink(), surface));
    auto* detail =
        new TextLabel(tr("Links to this site open in the browser you pick, from any app."),
                      Fonts::ui(12), Palette::muted(), surface);
    detail->setWordWrap(true);
    heading->addWidget(detail);
    layout->addLayout(heading);

    m_field->setFrame(false);
    m_field->setFont(Fonts::ui(13));
    m_field->setPlaceholderText(SiteExamples::domain());
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    m_field->installEventFilter(this);
    m_field->setAccessibleName(tr("Site"));
    auto* fieldFrame = new FieldFrame(m_field, surface);
    fieldFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(fieldFrame);

    auto* browserRow = new QHBoxLayout;
    browserRow->addWidget(new TextLabel(tr("Open in"), Fonts::ui(13), Palette::ink(), surface));
    browserRow->addStretch(1);
    browserRow->addWidget(m_picker);
    m_picker->setPurpose(tr("Open in"));
    layout->addLayout(browserRow);
    m_picker->installEventFilter(this);

    m_message = new TextLabel(
        tr("Enter a site like %1 or %2.").arg(SiteExamples::domain(), SiteExamples::subdomain()),
        Fonts::ui(12), Palette::error(), surface);
    m_message->setWordWrap(true);
    m_message->hide();
    layout->addWidget(m_message);

    layout->addWidget(m_buttons);
    m_cancelButton->setAutoDefault(false);
    m_addButton->setDefault(true);

    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_addButton, &QPushButton::clicked, this, &AddSiteSheet::add);
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        setInvalid(false);
        updateAddButton();
    });
    connect(m_picker, &BrowserPicker::chosen, this, [this](const QString& choice) {
        m_browserId = choice;
        m_picker->setSelection(choice);
        updateAddButton();
    });
    connect(&m_store, &Store::browsersChanged, this, &AddSiteSheet::updateAddButton);

    updateAddButton();
    fitHeight();
}

QString AddSiteSheet::trimmedSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

void AddSiteSheet::showEvent(QShowEvent* event)
{
    if (!m_shown) {
        m_shown = true;
        chooseInitialBrowser();
        m_field->setFocus();
    }
    QDialog::showEvent(event);
}

void AddSiteSheet::chooseInitialBrowser()
{
    if (m_browserId.isEmpty()) {
        if (const std::optional<QString>& id = m_store.defaultBrowserId())
            m_browserId = BrowserChoice{*id, m_store.defaultBrowserProfile()}.toString();
        else if (!m_store.browsers().isEmpty())
            m_browserId = m_store.browsers().first().id();
    }
    m_picker->setSelection(m_browserId);
    updateAddButton();
}

bool AddSiteSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the field always submits it, whether or not the Add button is enabled; the key
    // goes no further, so the default button does not run a second time.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (isReturn && watched == m_field) {
            add();
            return true;
        }
        // Return on the picker, as after choosing in it with the mouse, is the Add button's key,
        // not one that opens the menu again.
        if (isReturn && watched == m_picker) {
            if (m_addButton->isEnabled())
                m_addButton->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AddSiteSheet::add()
{
    if (!SiteRule::normalize(m_field->text())) {
        setInvalid(true);
        // Back to the text to correct, wherever the Add came from.
        m_field->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A change that could not be saved shows in the window's footer.
    const BrowserChoice choice = BrowserChoice::fromString(m_browserId);
    m_store.addSiteRule(m_field->text(), choice.browserId, choice.profile);
    accept();
}

void AddSiteSheet::setInvalid(bool invalid)
{
    if (invalid == m_invalid)
        return;
    m_invalid = invalid;
    m_message->setVisible(invalid);
    fitHeight();
}

void AddSiteSheet::updateAddButton()
{
    m_addButton->setEnabled(!trimmedSpaces(m_field->text()).isEmpty() &&
                            BrowserPicker::isUsable(m_store, m_browserId));
}

void AddSiteSheet::fitHeight()
{
    // Exactly 400 wide; as tall as the content at that width, worked out afresh so a message that
    // has just gone leaves no room behind.
    QLayout* content = m_surface->layout();
    content->invalidate();
    const int height = content->hasHeightForWidth() ? content->totalHeightForWidth(kWidth)
                                                    : content->totalSizeHint().height();
    setFixedSize(kWidth, height);
}
