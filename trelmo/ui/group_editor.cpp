/*
 * Keeps a set of widgets in step with a private copy of the polling groups. The current row of the
 * group list decides which group is edited: Current() turns it into a pointer into the copy, and
 * the handlers for name, times and meters write through it as the user acts. Adding or deleting a
 * group goes through Refresh_Groups, which rebuilds the list and has Show_Group refill the
 * right-hand page. OK and Cancel only set the dialog result, since the edits are already in the
 * copy. List rows count from 0 but groups, times and meters from 1, hence the shifts by one.
 */
#include "trelmo/ui/group_editor.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "trelmo/model/group_editing.h"
#include "trelmo/model/table_bounds.h"

namespace trelmo {
namespace {

// Does not check the sign: a negative number would wrap to a huge index.
std::size_t Index(int32_t i) {
    return static_cast<std::size_t>(i);
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

GroupEditor::GroupEditor(QWidget* parent, const PollingGroups& groups, const Tables& tables)
    : QDialog(parent) {
    setObjectName("GroupEditor");
    setWindowTitle("Группы опроса");
    setSizeGripEnabled(true);
    groups_.Kol_Groups = groups.Kol_Groups;
    groups_.Groups = groups.Groups;
    // Slots count from 1. A repeated name is offered once, because a group refers to its meters by
    // name: A, B, A gives A, B.
    for (std::size_t slot = 1; slot <= MeterCount(tables); ++slot) {
        const QString name = QString::fromStdString(tables.Meters[slot].Name);
        if (!meter_names_.contains(name))
            meter_names_.append(name);
    }

    auto* left = new QGroupBox("Группы", this);
    group_list_ = new QListWidget(left);
    group_list_->setObjectName("Group_List");
    QPushButton* add_group = Button(left, "Add_Group", "Добавить группу");
    QPushButton* delete_group = Button(left, "Delete_Group", "Удалить группу");
    auto* left_layout = new QVBoxLayout(left);
    left_layout->addWidget(group_list_);
    left_layout->addWidget(add_group);
    left_layout->addWidget(delete_group);

    group_page_ = new QWidget(this);
    name_ = new QLineEdit(group_page_);
    name_->setObjectName("Group_Name");
    auto* times_box = new QGroupBox("Время опроса (чч:мм)", group_page_);
    times_ = new QListWidget(times_box);
    times_->setObjectName("Group_Times");
    time_ = new QTimeEdit(times_box);
    time_->setObjectName("Group_Time");
    time_->setDisplayFormat("HH:mm");
    QPushButton* add_time = Button(times_box, "Add_Time", "Добавить");
    QPushButton* delete_time = Button(times_box, "Delete_Time", "Удалить");
    auto* time_row = new QHBoxLayout;
    time_row->addWidget(time_);
    time_row->addWidget(add_time);
    time_row->addWidget(delete_time);
    auto* times_layout = new QVBoxLayout(times_box);
    times_layout->addWidget(times_);
    times_layout->addLayout(time_row);
    auto* meters_box = new QGroupBox("Счётчики группы", group_page_);
    meters_ = new QListWidget(meters_box);
    meters_->setObjectName("Group_Meters");
    auto* meters_layout = new QVBoxLayout(meters_box);
    meters_layout->addWidget(meters_);
    auto* columns = new QHBoxLayout;
    columns->addWidget(times_box);
    columns->addWidget(meters_box, 1);
    auto* page_layout = new QFormLayout(group_page_);
    page_layout->addRow("Название группы", name_);
    page_layout->addRow(columns);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->addWidget(left);
    body->addWidget(group_page_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);

    connect(group_list_, &QListWidget::currentRowChanged, this, [this](int row) { Show_Group(row); });
    connect(add_group, &QPushButton::clicked, this, [this] {
        // With two groups the proposed name ends in 3. A positive result is taken as the new
        // group's number, so 3 selects row 2; otherwise the list stays as it is.
        if (const int32_t i = Add_Group(groups_, "Группа" + std::to_string(groups_.Kol_Groups + 1)); i > 0) {
            Refresh_Groups(i - 1);
            name_->setFocus();
            name_->selectAll();
        }
    });
    connect(delete_group, &QPushButton::clicked, this, [this] {
        const int row = group_list_->currentRow();
        if (row < 0)
            return;
        Delete_Group(groups_, row + 1);
        // The same row now holds the next group, unless the last one went: deleting row 2 of three
        // gives min(2, 1) = 1. Deleting the only group gives -1, which means no selection.
        Refresh_Groups(std::min(row, groups_.Kol_Groups - 1));
    });
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // textChanged also fires for the setText in Show_Group. Current() is by then the group
        // being shown, so it gets its own name back; with no group the null result also keeps
        // currentItem() from being used.
        if (TGroup_oprosa* group = Current()) {
            group->Name = text.toStdString();
            group_list_->currentItem()->setText(text);
        }
    });
    connect(add_time, &QPushButton::clicked, this, [this] {
        if (TGroup_oprosa* group = Current();
            group && Add_Group_Time(*group, time_->time().toString("HH:mm").toStdString()))
            Refresh_Times();
    });
    connect(delete_time, &QPushButton::clicked, this, [this] {
        if (TGroup_oprosa* group = Current(); group && times_->currentRow() >= 0) {
            Delete_Group_Time(*group, times_->currentRow() + 1);
            Refresh_Times();
        }
    });
    // Fires when a box is ticked or unticked. Show_Group blocks it while it fills the list.
    connect(meters_, &QListWidget::itemChanged, this, [this] { Store_Meters(); });

    // Runs last because it touches the list and the page. With no groups, row 0 does not exist,
    // the current row stays -1 and the page is disabled.
    Refresh_Groups(0);
    resize(760, 460);
}

// Null when no group is selected. The pointer leads into groups_.Groups, which can move when
// groups are added or deleted, so fetch it anew in each handler instead of keeping it.
TGroup_oprosa* GroupEditor::Current() {
    const int row = group_list_->currentRow();
    if (row < 0 || row >= groups_.Kol_Groups)
        return nullptr;
    return &groups_.Groups[Index(row + 1)];
}

void GroupEditor::Refresh_Groups(int select) {
    {
        // Without the blocker, clearing and refilling would run Show_Group on a half-built list.
        // The scope ends before the one explicit call below.
        const QSignalBlocker quiet(group_list_);
        group_list_->clear();
        for (int32_t i = 1; i <= groups_.Kol_Groups; ++i)
            group_list_->addItem(QString::fromStdString(groups_.Groups[Index(i)].Name));
        group_list_->setCurrentRow(select);
    }
    Show_Group(group_list_->currentRow());
}

void GroupEditor::Show_Group(int row) {
    group_page_->setEnabled(row >= 0);
    const TGroup_oprosa* group = Current();
    name_->setText(group ? QString::fromStdString(group->Name) : QString());
    Refresh_Times();
    // Each new item changes its check state; unblocked, that would run Store_Meters on a partly
    // filled list and drop the group's names not yet added.
    const QSignalBlocker quiet(meters_);
    meters_->clear();
    QStringList named;
    // Both limits count: if Kol_DEVs says 5 but DEVs has 4 elements, only 1 to 3 are read.
    if (group)
        for (int32_t j = 1; j <= group->Kol_DEVs && Index(j) < group->DEVs.size(); ++j)
            named.append(QString::fromStdString(group->DEVs[Index(j)]));
    // Names of the group that match no meter stay listed, so saving keeps them unless unticked.
    QStringList offered = meter_names_;
    // With meters A and B and a group holding B and X, the list shows A, B, X with B and X ticked.
    for (const QString& name : named)
        if (!offered.contains(name))
            offered.append(name);
    for (const QString& name : offered) {
        auto* item = new QListWidgetItem(name, meters_);
        // Left without the editable flag, as Store_Meters reads the meter name back from the item
        // text.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(named.contains(name) ? Qt::Checked : Qt::Unchecked);
        if (!meter_names_.contains(name))
            item->setToolTip("Такого счётчика нет в списке");
    }
}

void GroupEditor::Refresh_Times() {
    times_->clear();
    if (const TGroup_oprosa* group = Current())
        for (int32_t j = 1; j <= group->Kol_Times && Index(j) < group->Times.size(); ++j)
            times_->addItem(QString::fromStdString(group->Times[Index(j)]));
}

// Passes on the complete set of ticked names in display order, not just the box that changed.
void GroupEditor::Store_Meters() {
    TGroup_oprosa* group = Current();
    if (group == nullptr)
        return;
    std::vector<std::string> names;
    for (int row = 0; row < meters_->count(); ++row)
        if (meters_->item(row)->checkState() == Qt::Checked)
            names.push_back(meters_->item(row)->text().toStdString());
    Set_Group_Meters(*group, names);
}

}  // namespace trelmo
