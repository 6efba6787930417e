#pragma once
// "Дополнительные настройки": the database type, which decides the date-time column type.

#include <QDialog>

#include "dbfeeder/db/dialect.h"

class QButtonGroup;

namespace dbfeeder {

class ExtraSettingsDialog : public QDialog {
  public:
    ExtraSettingsDialog(DatabaseType current, QWidget* parent = nullptr);
    DatabaseType Selected() const;

  private:
    QButtonGroup* choices_;
};

}  // namespace dbfeeder
