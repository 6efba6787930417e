// The library's one export.

#include <QApplication>
#include <cstdlib>
#include <cstring>

#include "dblinkcfg/dblinkcfg.h"
#include "dblinkcfg/link_dialog.h"

// Runs the dialog on a copy of the caller's string and swaps in the edited text as the last step,
// so each return of false leaves the caller's pointer and text as they were.
extern "C" __attribute__((visibility("default"))) bool EditADOConnection(DBLinkConnection* connection) {
    // The dialog needs the caller's running widget application.
    if (!connection || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    dblinkcfg::LinkDialog::Tester test;
    if (connection->test)
        test = [fn = connection->test](const std::string& text, std::string& error) {
            char* message = nullptr;
            const bool ok = fn(text.c_str(), &message);
            // The text was allocated by the caller's test with malloc, so it is copied and then
            // freed here.
            if (message) {
                error = message;
                std::free(message);
            }
            return ok;
        };
    dblinkcfg::LinkDialog dialog(connection->connection_string ? connection->connection_string : "", test,
                                 QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const std::string edited = dialog.ConnectionStringText();
    // Allocated before the old string is freed, so a failed malloc loses nothing; the extra byte
    // holds the terminating zero.
    char* copy = static_cast<char*>(std::malloc(edited.size() + 1));
    if (!copy)
        return false;
    std::memcpy(copy, edited.c_str(), edited.size() + 1);
    std::free(connection->connection_string);
    connection->connection_string = copy;
    return true;
}
