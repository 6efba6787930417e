#pragma once
// The connection editor's dialog: the provider and its fields; the other keys of the string are
// kept as they were.

#include <QDialog>
#include <functional>
#include <string>

#include "dbfeeder/db/connection_string.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace dblinkcfg {

class LinkDialog : public QDialog {
  public:
    // `test` tries a string: empty text on success, the error otherwise; null disables the button.
    using Tester = std::function<bool(const std::string& connection_string, std::string& error)>;

    LinkDialog(const std::string& connection_string, Tester test, QWidget* parent = nullptr);

    std::string ConnectionStringText() const;

  private:
    void ShowProvider();
    void RunTest();

    dbfeeder::ConnectionString original_;
    Tester test_;
    QComboBox* provider_;
    QLineEdit* data_source_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLineEdit* catalog_;
    QLabel* data_source_label_;
    QLabel* result_;
};

}  // namespace dblinkcfg
