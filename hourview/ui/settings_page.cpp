/*
 * Offers the viewer's settings as a form and hands the edited values to a callback when the save
 * button is clicked. The constructor fills the widgets from the given settings, and Values reads
 * them back into a new struct. The page keeps no settings of its own, so edits that are not saved
 * stay in the widgets only. Hidden rows take part in both directions, which carries their values
 * through a save unchanged.
 */
#include "hourview/ui/settings_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <limits>

namespace hourview {
namespace {

// The edit is created without a parent; adding the row gives it to the widget that owns the form,
// which deletes it later.
QLineEdit* AddEdit(QFormLayout* form, const char* name, const QString& label, const std::string& value) {
    auto* edit = new QLineEdit(QString::fromStdString(value));
    edit->setObjectName(name);
    form->addRow(label, edit);
    return edit;
}

std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

}  // namespace

SettingsPage::SettingsPage(const ViewerSettings& settings, std::function<void(const ViewerSettings&)> save,
                           QWidget* parent)
    : QWidget(parent), save_(std::move(save)) {
    auto* form = new QFormLayout(this);
    file_name_ = AddEdit(form, "EnterFileEdit", "Имя файла данных", settings.FileName);
    dir_ = AddEdit(form, "Editdir", "Директроия по умолчанию", settings.dir);
    kol_points_ = new QSpinBox;
    kol_points_->setObjectName("Kol_Points");
    // The range must be set before the value: a new spin box allows 0 to 99, so the default of 120
    // would be cut to 99 and then saved that way.
    kol_points_->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    kol_points_->setValue(settings.Kol_Points);
    form->addRow("Количество видимых точек на графике", kol_points_);
    // A row can be hidden only once it has been added, so this follows addRow.
    form->setRowVisible(kol_points_, false);  // kept in the file, no longer used
    captions_ = AddEdit(form, "E_Shapka_Table", "Шапка таблицы", settings.E_Shapka_Table);
    template1_ = AddEdit(form, "Shablon", "Шаблон EXCEL. Форма 1", settings.Shablon);
    template2_ = AddEdit(form, "Shablon2", "Шаблон EXCEL. Форма 2", settings.Shablon2);
    vich_ = new QCheckBox("Последняя колонка вычисляемая");
    vich_->setObjectName("Vich");
    vich_->setChecked(settings.Vich);
    form->addRow(vich_);
    form->setRowVisible(vich_, false);  // kept in the file, no longer used
    reports_ = AddEdit(form, "Reports", "Папка отчетов", settings.reports);
    auto* save_button = new QPushButton("Сохранить");
    save_button->setObjectName("SaveButton");
    // Values are collected at the click, not when the page is built, so the callback gets what the
    // widgets hold at that moment.
    connect(save_button, &QPushButton::clicked, this, [this] { save_(Values()); });
    form->addRow(save_button);
}

// Each field of the struct is set from its widget. A setting added to the struct needs a line here
// too, or every save would put it back to its default.
ViewerSettings SettingsPage::Values() const {
    ViewerSettings s;
    s.FileName = Text(file_name_);
    s.dir = Text(dir_);
    s.Kol_Points = kol_points_->value();
    s.E_Shapka_Table = Text(captions_);
    s.Shablon = Text(template1_);
    s.Shablon2 = Text(template2_);
    s.Vich = vich_->isChecked();
    s.reports = Text(reports_);
    return s;
}

}  // namespace hourview
