#include "ui/LinkHandlingSection.h"

#include "ui/Card.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/SectionBlock.h"
#include "ui/TextLabel.h"

#include "model/Store.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kSideMargin = 14;

// One row of the card: the option's text at the left, its switch at the right.
QWidget* optionRow(const QString& text, QCheckBox* box)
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
    read();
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
}

void LinkHandlingSection::write()
{
    LinkOptions options = m_store.linkHandling().options();
    options.openUnwrapped = m_openUnwrapped->isChecked();
    options.dropTracking = m_dropTracking->isChecked();
    options.recentLinks = m_recentLinks->isChecked();
    // What could not be saved is shown as the file holds it.
    if (options != m_store.linkHandling().options() && !m_store.linkHandling().setOptions(options))
        read();
}
