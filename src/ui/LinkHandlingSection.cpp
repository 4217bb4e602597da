#include "ui/LinkHandlingSection.h"

#include "ui/Card.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/SectionBlock.h"
#include "ui/TextLabel.h"

#include "model/Store.h"
#include "workspace/Workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSideMargin = 14;

// One row of the card: the option's text at the left, its switch at the right.
QWidget* optionRow(const QString& text, QWidget* box)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kSideMargin, 11, kSideMargin, 11);
    layout->setSpacing(12);
    layout->addWidget(new TextLabel(text, Fonts::ui(13, QFont::Medium), Palette::ink(), row), 0,
                      Qt::AlignVCenter);
    layout->addStretch(1);
    box->setParent(row);
    box->setAccessibleName(text);
    layout->addWidget(box, 0, Qt::AlignVCenter);
    return row;
}

// The hairline between two rows, from the rows' text on.
QWidget* divider()
{
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, Palette::hairline());
    line->setPalette(colours);
    auto* inset = new QWidget;
    auto* layout = new QHBoxLayout(inset);
    layout->setContentsMargins(kSideMargin, 0, 0, 0);
    layout->addWidget(line);
    return inset;
}

} // namespace

LinkHandlingSection::LinkHandlingSection(Store& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_openUnwrapped(new QCheckBox),
      m_dropTracking(new QCheckBox), m_recentLinks(new QCheckBox)
{
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    rowsLayout->addWidget(optionRow(tr("Open the unwrapped link"), m_openUnwrapped));
    rowsLayout->addWidget(divider());
    rowsLayout->addWidget(optionRow(tr("Drop tracking parameters"), m_dropTracking));
    rowsLayout->addWidget(divider());
    rowsLayout->addWidget(optionRow(tr("Recent links in the menu"), m_recentLinks));
    rowsLayout->addWidget(divider());
    rowsLayout->addWidget(askKeyRow());

    m_block = new SectionBlock(
        tr("Link handling"),
        tr("Rules decide on the link behind a redirect page such as Safe Links. Opened as it "
           "came, the link still passes your organisation's check."),
        nullptr, new Card(rows), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_block);

    connect(&m_store.linkHandling(), &LinkHandling::optionsChanged, this,
            &LinkHandlingSection::read);
    for (QCheckBox* box : {m_openUnwrapped, m_dropTracking, m_recentLinks})
        connect(box, &QCheckBox::toggled, this, &LinkHandlingSection::write);
    connect(m_askKey, &QComboBox::currentIndexChanged, this, &LinkHandlingSection::write);
    read();
}

QWidget* LinkHandlingSection::askKeyRow()
{
    // In LinkOptions::AskKey's order.
    m_askKey = new QComboBox;
    m_askKey->addItems({tr("No key"), tr("Shift"), tr("Ctrl"), tr("Alt")});
    QWidget* row = optionRow(tr("Key held to ask for a browser"), m_askKey);
    // Only an X server tells which keys are held while another window has the focus.
    if (!m_store.workspace().heldModifiers()) {
        m_askKey->setEnabled(false);
        auto* note = new TextLabel(tr("Your display server does not tell which keys are held"),
                                   Fonts::ui(11), Palette::muted(), row);
        note->setContentsMargins(kSideMargin, 0, kSideMargin, 11);
        auto* withNote = new QWidget;
        auto* layout = new QVBoxLayout(withNote);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(row);
        layout->addWidget(note);
        m_askKeyNote = note;
        return withNote;
    }
    return row;
}

void LinkHandlingSection::read()
{
    const LinkOptions& options = m_store.linkHandling().options();
    for (const auto& [box, on] : {std::pair{m_openUnwrapped, options.openUnwrapped},
                                  std::pair{m_dropTracking, options.dropTracking},
                                  std::pair{m_recentLinks, options.recentLinks}}) {
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
    const QSignalBlocker blocker(m_askKey);
    m_askKey->setCurrentIndex(int(options.askKey));
}

void LinkHandlingSection::write()
{
    LinkOptions options = m_store.linkHandling().options();
    options.openUnwrapped = m_openUnwrapped->isChecked();
    options.dropTracking = m_dropTracking->isChecked();
    options.recentLinks = m_recentLinks->isChecked();
    options.askKey = LinkOptions::AskKey(std::max(0, m_askKey->currentIndex()));
    // What could not be saved is shown as the file holds it.
    if (options != m_store.linkHandling().options() && !m_store.linkHandling().setOptions(options))
        read();
}
