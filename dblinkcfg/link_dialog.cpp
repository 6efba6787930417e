/*
 * Edits five keys of a connection string and leaves its other keys alone. The constructor parses
 * the string into original_ and fills the fields from it; ConnectionStringText applies the fields
 * to a fresh copy of original_, so it can be called repeatedly, by the test button as well as by
 * the owner once the dialog is accepted. ShowProvider fits the labels and the enabled fields to
 * the chosen provider.
 */
#include "dblinkcfg/link_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dblinkcfg {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Texts are copied out of the library's own data: it is unloaded after each call, and a
// QStringLiteral would leave Qt pointing into unmapped memory.
QString T(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

LinkDialog::LinkDialog(const std::string& connection_string, Tester test, QWidget* parent)
    : QDialog(parent),
      original_(dbfeeder::ConnectionString::Parse(connection_string)),
      test_(std::move(test)),
      provider_(new QComboBox),
      data_source_(new QLineEdit),
      user_(new QLineEdit),
      password_(new QLineEdit),
      catalog_(new QLineEdit),
      data_source_label_(new QLabel),
      result_(new QLabel) {
    setWindowTitle(T("Свойства связи с данными"));
    provider_->setObjectName(T("Provider"));
    data_source_->setObjectName(T("DataSource"));
    user_->setObjectName(T("UserID"));
    password_->setObjectName(T("Password"));
    catalog_->setObjectName(T("InitialCatalog"));
    result_->setObjectName(T("TestResult"));
    password_->setEchoMode(QLineEdit::Password);
    // Known providers first; any other name (an ODBC data source) may be typed.
    provider_->setEditable(true);
    provider_->addItems({T("SQLite"), T("PostgreSQL"), T("MSDASQL.1"), T("SQLOLEDB.1")});
    const std::string provider = original_.Get("Provider");
    // A string without a provider is shown as SQLite, so confirming it untouched adds that
    // provider to the result.
    provider_->setCurrentText(provider.empty() ? T("SQLite") : Q(provider));
    data_source_->setText(Q(original_.Get("Data Source")));
    user_->setText(Q(original_.Get("User ID")));
    password_->setText(Q(original_.Get("Password")));
    catalog_->setText(Q(original_.Get("Initial Catalog")));

    auto* form = new QFormLayout;
    form->addRow(T("Поставщик:"), provider_);
    form->addRow(data_source_label_, data_source_);
    form->addRow(T("Пользователь:"), user_);
    form->addRow(T("Пароль:"), password_);
    form->addRow(T("База данных:"), catalog_);

    auto* check = new QPushButton(T("Проверить соединение"));
    check->setObjectName(T("TestButton"));
    // Without a tester test_ is empty, and calling an empty std::function throws, so RunTest must
    // stay out of reach.
    check->setEnabled(static_cast<bool>(test_));
    connect(check, &QPushButton::clicked, this, [this] { RunTest(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(T("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(T("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(provider_, &QComboBox::currentTextChanged, this, [this] { ShowProvider(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(check);
    layout->addWidget(result_);
    layout->addWidget(buttons);
    // The provider was filled in before its signal was connected, so the first labels and enabled
    // fields have to be set by this call.
    ShowProvider();
}

void LinkDialog::ShowProvider() {
    const QString provider = provider_->currentText();
    const bool embedded = provider == T("SQLite");
    data_source_label_->setText(embedded                      ? T("Файл базы данных:")
                                : provider == T("PostgreSQL") ? T("Сервер[:порт]:")
                                                              : T("Источник данных (DSN):"));
    // Disabled fields keep their text, so switching to SQLite and back brings the user, password
    // and catalog back.
    for (QLineEdit* field : {user_, password_, catalog_})
        field->setEnabled(!embedded);
}

std::string LinkDialog::ConnectionStringText() const {
    dbfeeder::ConnectionString edited = original_;
    // An emptied field removes its key instead of leaving one with an empty value.
    const auto put = [&](const char* key, const QString& value) {
        if (value.isEmpty())
            edited.Remove(key);
        else
            edited.Set(key, value.toStdString());
    };
    put("Provider", provider_->currentText().trimmed());
    put("Data Source", data_source_->text());
    const bool embedded = provider_->currentText() == T("SQLite");
    // For SQLite the disabled fields may still hold text; passing an empty value drops these keys
    // from the result.
    put("User ID", embedded ? QString() : user_->text());
    put("Password", embedded ? QString() : password_->text());
    put("Initial Catalog", embedded ? QString() : catalog_->text());
    return edited.Text();
}

void LinkDialog::RunTest() {
    std::string error;
    // Tests the fields as they stand now, before anything is confirmed. The call is synchronous,
    // so the dialog does not respond until the tester returns.
    if (test_(ConnectionStringText(), error))
        result_->setText(T("Соединение установлено"));
    else
        result_->setText(T("Нет соединения: ") + Q(error));
}

}  // namespace dblinkcfg
