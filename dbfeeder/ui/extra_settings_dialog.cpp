/*
 * Offers the database types as radio buttons and hands the choice back as an enum value. Each
 * button's group id is the number of its type, and Selected turns the checked id back into the
 * enum, so the button group is the only place the choice is kept.
 */
#include "dbfeeder/ui/extra_settings_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dbfeeder {

ExtraSettingsDialog::ExtraSettingsDialog(DatabaseType current, QWidget* parent)
    : QDialog(parent), choices_(new QButtonGroup(this)) {
    setWindowTitle(QStringLiteral("Дополнительные настройки"));
    auto* group = new QGroupBox(QStringLiteral("Тип базы данных"));
    group->setObjectName(QStringLiteral("RadioGroup1"));
    auto* group_layout = new QVBoxLayout(group);
    const struct {
        const char* text;
        DatabaseType type;
    } kinds[] = {{"Microsoft SQL, MySQL", DatabaseType::MsSqlMySql},
                 {"Firebird, Yaffil", DatabaseType::FirebirdYaffil},
                 {"PostgreSQL, SQLite", DatabaseType::PostgreSqlSqlite}};
    for (const auto& kind : kinds) {
        auto* button = new QRadioButton(QString::fromUtf8(kind.text));
        // The id comes from the enum and not from the position, so the entries may be reordered
        // freely.
        choices_->addButton(button, static_cast<int>(kind.type));
        group_layout->addWidget(button);
        // Set after the button has joined the group, which is exclusive by default; a current type
        // that is not in the table leaves every button off.
        button->setChecked(kind.type == current);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

DatabaseType ExtraSettingsDialog::Selected() const {
    // With no button checked the id is -1, and that is what gets converted.
    return DatabaseTypeFromInt(choices_->checkedId());
}

}  // namespace dbfeeder
