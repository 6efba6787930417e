#pragma once
// What the window asks of the desktop: message boxes, the packing input box and the connection
// editor. Tests give their own.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "dbfeeder/app/connection_editor.h"

class QWidget;

namespace dbfeeder {

struct WindowServices {
    std::function<void(QWidget* parent, const QString& text)> message;
    // "Упаковать вручную": the answer, empty when the box was cancelled.
    std::function<std::optional<QString>(QWidget* parent)> ask_days;
    std::function<EditorResult(std::string& connection_string)> edit_connection;
};

// Message boxes, QInputDialog and libDBLinkCfg.so.
WindowServices DesktopServices();

}  // namespace dbfeeder
