#pragma once

#include "model/LinkOptions.h"

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class SectionBlock;
class Store;

// "Link handling": the link options as rows of one card, each with a box bound to one of the
// Store's link options, a text that toggles it too and a tooltip telling what it does. Below the
// site rules. A new option is one more entry of m_options.
class LinkHandlingSection final : public QWidget {
    Q_OBJECT

public:
    explicit LinkHandlingSection(Store& store, QWidget* parent = nullptr);

    SectionBlock* block() const { return m_block; }
    QCheckBox* openUnwrapped() const { return m_openUnwrapped; }
    QCheckBox* dropTracking() const { return m_dropTracking; }
    QCheckBox* recentLinks() const { return m_recentLinks; }

private:
    struct Option {
        QCheckBox* box;
        bool LinkOptions::*value;
        QString text;
        QString toolTip;
    };

    void read();
    void write();

    QList<Option> m_options;

    Store& m_store;
    QCheckBox* m_openUnwrapped;
    QCheckBox* m_dropTracking;
    QCheckBox* m_recentLinks;
    SectionBlock* m_block;
};
