// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shows the link options as rows of controls and keeps them in step with the Store in both
// directions. The constructor builds the rows, connects the signals and fills the controls. A
// change by the user runs write(), which hands a complete set of options to the Store; the Store's
// optionsChanged signal runs read(), which sets the controls with their signals blocked, so the
// two do not call each other in a loop. Both go through all the controls, so these must exist
// before either runs.
constexpr int kSideMargin = 14;

// Makes a click on an option's text toggle the row's box, as a check box's own label does.
class LabelToggle final : public QObject {
public:
    // The label owns the filter, so the two are deleted together.
    LabelToggle(QWidget* label, QCheckBox* box) : QObject(label), m_box(box)
    {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const auto* label = static_cast<QWidget*>(watched);
            // The position is relative to the label, so a press that is dragged off the text
            // before the release toggles nothing. click() emits the box's toggled signal as a
            // click on the box itself would, which is what leads to write().
            if (mouse->button() == Qt::LeftButton &&
                label->rect().contains(mouse->position().toPoint()) && m_box->isEnabled())
                m_box->click();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QCheckBox* m_box;
};

// One row of the card: the option's text at the left, its control at the right, one tooltip on
// both. A check box's text toggles it.
QWidget* optionRow(const QString& text, const QString& toolTip, QWidget* control)
{
    // Made without a parent; the layout that the row is added to gives it one.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kSideMargin, 11, kSideMargin, 11);
    layout->setSpacing(12);
    auto* label = new TextLabel(text, Fonts::ui(13, QFont::Medium), Palette::ink(), row);
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        // No pointer is kept, as the label owns the filter.
        new LabelToggle(label, box);
        // The window's accent for the tick.
        QPalette colours = box->palette();
        colours.setColor(QPalette::Text, Palette::accent());
        box->setPalette(colours);
    }
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    control->setParent(row);
    // The visible text is a separate label, so the control has none of its own for a screen reader
    // to read out.
    control->setAccessibleName(text);
    control->setAccessibleDescription(toolTip);
    for (QWidget* part : {static_cast<QWidget*>(label), control})
        part->setToolTip(toolTip);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

// The hairline between two rows, from the rows' text on.
QWidget* divider()
{
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // A plain QWidget fills its background with the palette's Window colour only when this is on.
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, Palette::hairline());
    line->setPalette(colours);
    // The margin needs a wrapper: the wrapper spans the card while the line inside it starts 14 px
    // in.
    auto* inset = new QWidget;
    auto* layout = new QHBoxLayout(inset);
    layout->setContentsMargins(kSideMargin, 0, 0, 0);
    layout->addWidget(line);
    return inset;
}

} // namespace

// The boxes are made without a parent, and optionRow() puts each into its row.
LinkHandlingSection::LinkHandlingSection(Store& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_openUnwrapped(new QCheckBox),
      m_dropTracking(new QCheckBox), m_recentLinks(new QCheckBox)
{
    // The card's rows, in order: each a box bound to one of the link options.
    m_options = {
        {m_openUnwrapped, &LinkOptions::openUnwrapped, tr("Open the unwrapped link"),
         tr("Open the link a redirect page such as Safe Links leads to, not the redirect page.")},
        {m_dropTracking, &LinkOptions::dropTracking, tr("Drop tracking parameters"),
         tr("Remove utm_source, fbclid and the like from a link before it opens.")},
        {m_recentLinks, &LinkOptions::recentLinks, tr("Recent links in the menu"),
         tr("List the last ten links in the tray menu, to open them again in another browser.")},
    };
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    for (const Option& option : std::as_const(m_options)) {
        // A line goes before each row but the first, so three options get two lines here, and the
        // one below the loop sets off the key's row.
        if (rowsLayout->count() > 0)
            rowsLayout->addWidget(divider());
        rowsLayout->addWidget(optionRow(option.text, option.toolTip, option.box));
    }
    rowsLayout->addWidget(divider());
    // Creates m_askKey, so it must come before the connection and the read() below that use it.
    rowsLayout->addWidget(askKeyRow());

    m_block = new SectionBlock(
        tr("Link handling"),
        tr("Rules decide on the link behind a redirect page such as Safe Links; opened as it came, "
           "the link still passes your organisation's check. Tracking parameters, once dropped, "
           "never reach the site. Recent links are kept in memory only."),
        nullptr, new Card(rows), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_block);

    connect(&m_store.linkHandling(), &LinkHandling::optionsChanged, this,
            &LinkHandlingSection::read);
    for (const Option& option : std::as_const(m_options))
        connect(option.box, &QCheckBox::toggled, this, &LinkHandlingSection::write);
    connect(m_askKey, &QComboBox::currentIndexChanged, this, &LinkHandlingSection::write);
    // The signals are connected by now, but read() blocks those of the controls, so this first
    // fill saves nothing.
    read();
}

// Makes the combo box and returns its row, or a wrapper holding the row and a note below it when
// the held keys cannot be told.
QWidget* LinkHandlingSection::askKeyRow()
{
    // In LinkOptions::AskKey's order.
    m_askKey = new QComboBox;
    // read() and write() convert between index and enum value by a plain cast, so a new entry
    // needs the same place in both lists.
    m_askKey->addItems({tr("No key"), tr("Shift"), tr("Ctrl"), tr("Alt")});
    QWidget* row = optionRow(
        tr("Key held to ask for a browser"),
        tr("A link that arrives while this key is held opens the chooser, whatever the rules say."),
        m_askKey);
    // Only an X server tells which keys are held while another window has the focus.
    if (!m_store.workspace().heldModifiers()) {
        // The disabled box still shows the stored key, as read() sets it regardless, and write()
        // passes it on unchanged.
        m_askKey->setEnabled(false);
        auto* note = new TextLabel(tr("Your display server does not tell which keys are held"),
                                   Fonts::ui(11), Palette::muted(), row);
        note->setContentsMargins(kSideMargin, 0, kSideMargin, 11);
        auto* withNote = new QWidget;
        auto* layout = new QVBoxLayout(withNote);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(row);
        // Adding the note to this layout moves it from the row to the wrapper.
        layout->addWidget(note);
        m_askKeyNote = note;
        return withNote;
    }
    return row;
}

void LinkHandlingSection::read()
{
    const LinkOptions& options = m_store.linkHandling().options();
    for (const Option& option : std::as_const(m_options)) {
        // Without the blocker, setChecked() would run write() halfway through the loop: with the
        // first box updated and the second still old, the second's old state would be sent back to
        // the Store.
        const QSignalBlocker blocker(option.box);
        option.box->setChecked(options.*option.value);
    }
    const QSignalBlocker blocker(m_askKey);
    m_askKey->setCurrentIndex(int(options.askKey));
}

// Starts from a copy of the stored options, so a field without a control here keeps its value.
// Options equal to the stored ones are not saved again, and when setOptions() returns false,
// read() puts the controls back.
void LinkHandlingSection::write()
{
    LinkOptions options = m_store.linkHandling().options();
    for (const Option& option : std::as_const(m_options))
        options.*option.value = option.box->isChecked();
    // currentIndex() is -1 when nothing is selected; that becomes 0, the "No key" entry.
    options.askKey = LinkOptions::AskKey(std::max(0, m_askKey->currentIndex()));
    // What could not be saved is shown as the file holds it.
    if (options != m_store.linkHandling().options() && !m_store.linkHandling().setOptions(options))
        read();
}
