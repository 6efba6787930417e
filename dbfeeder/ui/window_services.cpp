/*
 * Fills the table of desktop actions the window calls with real Qt dialogs and the connection
 * editor; the lambdas capture nothing, so the table may outlive this call.
 */
#include "dbfeeder/ui/window_services.h"

#include <QInputDialog>
#include <QMessageBox>

namespace dbfeeder {

WindowServices DesktopServices() {
    WindowServices services;
    services.message = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, QStringLiteral("Загрузчик данных"), text);
    };
    services.ask_days = [](QWidget* parent) -> std::optional<QString> {
        bool ok = false;
        const QString answer = QInputDialog::getText(
            parent, QStringLiteral("Введите количество дней, которые оставить неупаковаными"),
            QStringLiteral("Введите количество дней"), QLineEdit::Normal, QStringLiteral("10"), &ok);
        // Only cancelling gives nullopt; OK on an emptied box returns an empty text for the caller
        // to judge.
        if (!ok)
            return std::nullopt;
        return answer;
    };
    services.edit_connection = [](std::string& connection_string) {
        return Run_Connection_Editor(connection_string);
    };
    return services;
}

}  // namespace dbfeeder
