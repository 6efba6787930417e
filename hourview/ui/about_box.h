#pragma once
// "О программе".

#include <QDialog>

namespace hourview {

class AboutBox : public QDialog {
  public:
    explicit AboutBox(QWidget* parent);
};

}  // namespace hourview
