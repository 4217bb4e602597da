// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DefaultBrowserSection.h"

#include "ui/BrowserPicker.h"
#include "ui/Card.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/SectionBlock.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include "model/BrowserChoice.h"
#include "model/Store.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DefaultBrowserSection::DefaultBrowserSection(Store& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_picker(new BrowserPicker(store))
{
    // Made without a parent, like the picker: the row's layout adopts the picker, and the Card
    // below adopts the row through its own layout.
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(14, 11, 14, 11);
    rowLayout->setSpacing(12);
    auto* globe = new SymbolView(u"globe"_s, 15, QFont::Medium, Palette::muted(), row);
    globe->setDisc(30, Palette::canvas());
    rowLayout->addWidget(globe, 0, Qt::AlignVCenter);
    rowLayout->addWidget(
        new TextLabel(tr("All other apps"), Fonts::ui(13, QFont::Medium), Palette::ink(), row), 0,
        Qt::AlignVCenter);
    // Takes up the spare width, which keeps the label at the leading edge and the picker at the
    // trailing one.
    rowLayout->addStretch(1);
    rowLayout->addWidget(m_picker, 0, Qt::AlignVCenter);
    m_picker->setPurpose(tr("Default browser"));

    m_block = new SectionBlock(tr("Default browser"),
                               tr("Used for links from any app without its own rule."), nullptr,
                               new Card(row), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_block);

    // The one place here that sets the picker's selection, joining the browser's ID and profile
    // into a single text. A default that is not set becomes an empty ID, which the picker accepts.
    const auto read = [this] {
        m_picker->setSelection(BrowserChoice{m_store.defaultBrowserId().value_or(QString()),
                                             m_store.defaultBrowserProfile()}
                                   .toString());
    };
    connect(&m_store, &Store::defaultBrowserIdChanged, this, read);
    connect(m_picker, &BrowserPicker::chosen, this, &DefaultBrowserSection::choose);
    // Fills the picker for the first time; after this it is filled again when the Store's signal
    // arrives.
    read();
}

void DefaultBrowserSection::choose(const QString& choice)
{
    // "Choose…" hands back what the picker read; while no default is set at all that is the
    // empty text, and storing it would only turn "not set" into an empty ID.
    if (!m_store.defaultBrowserId() && choice.isEmpty())
        return;
    // Splits the text that `read` joins, so the Store gets browser and profile apart. With a
    // default already set, "Choose…" also comes through here and stores the same value again.
    const BrowserChoice chosen = BrowserChoice::fromString(choice);
    m_store.setDefaultBrowser(chosen.browserId, chosen.profile);
}
