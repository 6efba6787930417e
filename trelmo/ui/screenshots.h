#pragma once
// Pictures of the window and its two settings dialogs, for the documentation and for reviews.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "trelmo/ui/main_window.h"

namespace trelmo {

// Shows the started window, lets polling run for `settle` so the grid fills, then saves
// "main_window.png"; when a meter loses its link within four times `settle`, "silent_meter.png" with
// that meter shown; then "meter_dialog.png" (meter 1, or a new meter) and "modem_dialog.png" (modem
// 1, or a new modem) into `folder`. Empty when all were saved, else what failed.
std::optional<std::string> Save_Screenshots(TOPCForm& window, const std::filesystem::path& folder,
                                            std::chrono::milliseconds settle);

}  // namespace trelmo
