/*
 * Builds the dialogs' input controls with their object name and limits already set. Each control
 * belongs to the parent passed in, which deletes it under Qt's ownership rules, so callers do not
 * free the returned pointers.
 */
#include "trelmo/ui/dialog_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>

namespace trelmo {

QSpinBox* Number_Box(QWidget* parent, const char* name, int minimum, int maximum) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    // Without this a QSpinBox is limited to 0 to 99 and clamps values outside it.
    box->setRange(minimum, maximum);
    return box;
}

QComboBox* Drop_Down(QWidget* parent, const char* name, const QStringList& items, bool editable) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(editable);
    // Filling an empty combo box selects its first item.
    box->addItems(items);
    return box;
}

QCheckBox* Check_Box(QWidget* parent, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QLineEdit* Text_Box(QWidget* parent, const char* name, int max_length) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(max_length);
    return box;
}

QTimeEdit* Time_Picker(QWidget* parent, const char* name) {
    auto* picker = new QTimeEdit(parent);
    picker->setObjectName(name);
    picker->setDisplayFormat("HH:mm:ss");
    return picker;
}

QWidget* With_Note(QWidget* control, const QString& note) {
    // The row takes the control's present parent, so this must come before the control is moved
    // into the row. Callers then place the row in the form, not the control.
    auto* row = new QWidget(control->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    control->setParent(row);
    layout->addWidget(control);
    layout->addWidget(new QLabel(note, row));
    layout->addStretch();
    return row;
}

}  // namespace trelmo
