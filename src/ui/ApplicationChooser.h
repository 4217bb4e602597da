#pragma once

#include <QDialog>
#include <QList>
#include <QUrl>

class QDialogButtonBox;
class QListWidget;
class Workspace;

// Lets the user pick installed applications: the workspace's visible applications with icon and
// name, sorted by name, several selectable, confirmed with "Add".
class ApplicationChooser final : public QDialog {
    Q_OBJECT

public:
    explicit ApplicationChooser(const Workspace& workspace, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    QDialogButtonBox* buttons() const { return m_buttons; }

    // The selected applications, in the order they are listed.
    QList<QUrl> chosenApplications() const;

    static constexpr int kIconSize = 24;

private:
    QListWidget* m_list;
    QDialogButtonBox* m_buttons;
};
