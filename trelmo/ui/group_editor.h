#pragma once
// "Группы опроса": the polling groups with their times of day and their meters, edited on a copy
// that the window takes over on "OK".

#include <QDialog>

#include "trelmo/model/polling_group.h"
#include "trelmo/model/tables.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTimeEdit;

namespace trelmo {

class GroupEditor final : public QDialog {
  public:
    // Starts from `groups`; the meters offered are the names of `tables`.
    GroupEditor(QWidget* parent, const PollingGroups& groups, const Tables& tables);

    const PollingGroups& Groups() const { return groups_; }

  private:
    void Refresh_Groups(int select);
    void Show_Group(int row);
    void Refresh_Times();
    void Store_Meters();
    TGroup_oprosa* Current();

    PollingGroups groups_;
    QStringList meter_names_;
    QListWidget* group_list_;
    QLineEdit* name_;
    QListWidget* times_;
    QTimeEdit* time_;
    QListWidget* meters_;
    QWidget* group_page_;
};

}  // namespace trelmo
