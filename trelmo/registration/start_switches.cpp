/*
 * Recognises the start-up switches among the program's arguments and reduces them to one start
 * mode. ParseStartSwitches scans the whole list once per switch, so order and repetition do not
 * matter, and Mode then settles conflicts by its order of tests: "-REGSERVER /Embedding" gives
 * Automation.
 */
#include "trelmo/registration/start_switches.h"

#include <algorithm>

namespace trelmo {
namespace {

// ParseStartSwitches spells out the same names itself, so a new switch has to be added in both
// places.
constexpr std::string_view kSwitches[] = {"AUTOMATION",  "EMBEDDING",        "REGSERVER",
                                          "UNREGSERVER", "REGSERVERPERUSER", "UNREGSERVERPERUSER"};

// Folds only A to Z, independent of the locale. The size test comes first because std::equal reads
// b for the full length of a.
bool SameLetters(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

StartMode StartSwitches::Mode() const {
    if (automation || embedding)
        return StartMode::Automation;
    if (regserver || regserver_per_user)
        return StartMode::RegServer;
    if (unregserver || unregserver_per_user)
        return StartMode::UnregServer;
    return StartMode::Standalone;
}

bool HasStartSwitch(const std::vector<std::string>& arguments, std::string_view name) {
    return std::any_of(arguments.begin(), arguments.end(), [&](const std::string& argument) {
        // The whole rest must match, so "-REGSERVERPERUSER" does not also set regserver; a lone
        // "/" is no switch.
        return argument.size() > 1 && (argument[0] == '/' || argument[0] == '-') &&
               SameLetters(std::string_view(argument).substr(1), name);
    });
}

bool IsStartSwitch(const std::string& argument) {
    return std::any_of(std::begin(kSwitches), std::end(kSwitches),
                       [&](std::string_view name) { return HasStartSwitch({argument}, name); });
}

StartSwitches ParseStartSwitches(const std::vector<std::string>& arguments) {
    StartSwitches s;
    s.automation = HasStartSwitch(arguments, "AUTOMATION");
    s.embedding = HasStartSwitch(arguments, "EMBEDDING");
    s.regserver = HasStartSwitch(arguments, "REGSERVER");
    s.unregserver = HasStartSwitch(arguments, "UNREGSERVER");
    s.regserver_per_user = HasStartSwitch(arguments, "REGSERVERPERUSER");
    s.unregserver_per_user = HasStartSwitch(arguments, "UNREGSERVERPERUSER");
    return s;
}

}  // namespace trelmo
