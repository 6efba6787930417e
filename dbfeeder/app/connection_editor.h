#pragma once
// Runs the connection editor of "libDBLinkCfg.so": the library is loaded by the system's search for
// this one call and released after it.

#include <string>

namespace dbfeeder {

enum class EditorOutcome {
    Confirmed,  // the string was edited and confirmed
    Cancelled,  // the user left the dialog, or the library has no EditADOConnection
    NotFound,   // no such library on the search path
    LoadError,  // found but not loadable
};

struct EditorResult {
    EditorOutcome outcome = EditorOutcome::Cancelled;
    std::string message;  // for NotFound and LoadError: the text of the message box
};

inline constexpr const char* kEditorLibrary = "libDBLinkCfg.so";

// Edits `connection_string` in place; `library` is the file name (tests load other modules).
EditorResult Run_Connection_Editor(std::string& connection_string,
                                   const std::string& library = kEditorLibrary);

}  // namespace dbfeeder
