#pragma once

#include <QWidget>

class QCheckBox;
class SectionBlock;
class Store;

// "Link handling": the three link options as rows of one card, each with a switch bound to the
// Store's link options. Below the site rules.
class LinkHandlingSection final : public QWidget {
    Q_OBJECT

public:
    explicit LinkHandlingSection(Store& store, QWidget* parent = nullptr);

    SectionBlock* block() const { return m_block; }
    QCheckBox* openUnwrapped() const { return m_openUnwrapped; }
    QCheckBox* dropTracking() const { return m_dropTracking; }
    QCheckBox* recentLinks() const { return m_recentLinks; }

private:
    void read();
    void write();

    Store& m_store;
    QCheckBox* m_openUnwrapped;
    QCheckBox* m_dropTracking;
    QCheckBox* m_recentLinks;
    SectionBlock* m_block;
};
