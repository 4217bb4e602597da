// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/LinkOptions.h"

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class SectionBlock;
class Store;

// "Link handling": the link options as rows of one card, each with a box bound to one of the
// Store's link options, a text that toggles it too and a tooltip telling what it does, then the
// key held to ask with its choices. Below the site rules. A new switch is one more entry of
// m_options.
class LinkHandlingSection final : public QWidget {
    Q_OBJECT

public:
    explicit LinkHandlingSection(Store& store, QWidget* parent = nullptr);

    SectionBlock* block() const { return m_block; }
    QCheckBox* openUnwrapped() const { return m_openUnwrapped; }
    QCheckBox* dropTracking() const { return m_dropTracking; }
    QCheckBox* recentLinks() const { return m_recentLinks; }
    QComboBox* askKey() const { return m_askKey; }
    // What the row says where the display server cannot tell which keys are held; else null.
    QWidget* askKeyNote() const { return m_askKeyNote; }

private:
    struct Option {
        QCheckBox* box;
        bool LinkOptions::*value;
        QString text;
        QString toolTip;
    };

    QWidget* askKeyRow();
    void read();
    void write();

    QList<Option> m_options;

    Store& m_store;
    QCheckBox* m_openUnwrapped;
    QCheckBox* m_dropTracking;
    QCheckBox* m_recentLinks;
    QComboBox* m_askKey = nullptr;
    QWidget* m_askKeyNote = nullptr;
    SectionBlock* m_block;
};
