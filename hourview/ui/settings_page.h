#pragma once
// The tab "Настройки": the fields of "conf_csv.ini" and the button "Сохранить".

#include <QWidget>
#include <functional>

#include "hourview/table/viewer_settings.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace hourview {

class SettingsPage : public QWidget {
  public:
    // `save` gets the fields' values when "Сохранить" is pressed.
    SettingsPage(const ViewerSettings& settings, std::function<void(const ViewerSettings&)> save,
                 QWidget* parent);

    ViewerSettings Values() const;

  private:
    std::function<void(const ViewerSettings&)> save_;
    QLineEdit* file_name_;
    QLineEdit* dir_;
    QSpinBox* kol_points_;
    QLineEdit* captions_;
    QLineEdit* template1_;
    QLineEdit* template2_;
    QCheckBox* vich_;
    QLineEdit* reports_;
};

}  // namespace hourview
