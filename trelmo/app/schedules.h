#pragma once
// The wall-clock rules of the main window's timers, on a given local time (an OLE date).

#include <string>

#include "trelmo/model/settings.h"

namespace trelmo {

// "hh:nn", as polling group times are written.
std::string Time_HHNN(double now);

// Second 0 of an even minute: the last values are saved (on both ticks of that second).
bool Value_Save_Due(double now);

// The first ten seconds of a minute, when the groups due at that minute are started.
bool Group_Start_Window(double now);

// A profile download is due: the daily time "TimeArch" to the second, or the first eleven seconds
// of an hour that is a multiple of "Arhc_Period_Timeout".
bool Profile_Due(const Settings& settings, double now);

}  // namespace trelmo
