#pragma once
// How a list file ("SEB_2.cfg", "SEB_2.gsm", "SEB_2.gr") was read, so that start-up can tell a list
// read whole from one cut short and keep the latter from being saved over.

#include <optional>
#include <string>

#include "trelmo/model/record_lines.h"

namespace trelmo {

struct ListRead {
    bool found = false;     // the file exists (it may still be unreadable)
    bool complete = false;  // it was read to its end without fault
    int error = 0;          // why an existing file could not be read at all (errno)
    LineStop stop;          // where reading stopped, when it was read but not whole
    std::string bytes;      // the file as read

    // Exists and was not read whole.
    bool Cut() const { return found && !complete; }
    explicit operator bool() const { return complete; }
};

// Reads the file's bytes into `read` (found, error, bytes) and returns its lines to parse; none when
// it is missing or unreadable.
std::optional<LineReader> Open_List(const std::string& path, ListRead& read);

// Ends a load: complete when `whole`, else the reader's stop.
void Finish_List(ListRead& read, const LineReader& in, bool whole);

}  // namespace trelmo
