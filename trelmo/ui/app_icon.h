#pragma once
// The program's icon, for the window and the notification area: drawn, so no resource file is
// needed.

#include <QIcon>

namespace trelmo {

QIcon App_Icon();

}  // namespace trelmo
