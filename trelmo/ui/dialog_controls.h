#pragma once
// Controls of the settings dialogs, each named (objectName) as the dialogs' fields are, so the
// controls can be found by name.

#include <QStringList>

#include <limits>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTimeEdit;
class QWidget;

namespace trelmo {

// A number box; without bounds it takes every 32-bit value.
QSpinBox* Number_Box(QWidget* parent, const char* name, int minimum = std::numeric_limits<int>::min(),
                     int maximum = std::numeric_limits<int>::max());
QComboBox* Drop_Down(QWidget* parent, const char* name, const QStringList& items, bool editable);
QCheckBox* Check_Box(QWidget* parent, const char* name, const QString& caption);
QLineEdit* Text_Box(QWidget* parent, const char* name, int max_length = 32767);
// A time of day with seconds.
QTimeEdit* Time_Picker(QWidget* parent, const char* name);
// A control followed by a unit or note, as one form row.
QWidget* With_Note(QWidget* control, const QString& note);

}  // namespace trelmo
