#include "hourview/ui/about_box.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "common/build_version.h"

namespace hourview {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle("О программе");
    auto* layout = new QVBoxLayout(this);
    auto add_label = [&](const char* name, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        layout->addWidget(label);
        return label;
    };
    QLabel* product = add_label("ProductName", "Почасовой расход электроэнергии");
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    add_label("Version", "Version 1.01");
    // The box's own "Version" line stays; the build's version follows it.
    add_label("BuildVersion", QStringLiteral("Сборка %1").arg(common::kBuildVersion));
    add_label("Comments",
              "Программа для просмотра файлов почасового расхода электроэнергии и \n"
              "экспорта в Microsoft Excel и Open Office Calc.");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace hourview
