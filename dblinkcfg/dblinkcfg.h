#pragma once
// The connection editor library "libDBLinkCfg.so", loaded by dbfeeder at run time (dlopen) for each
// edit and released after it. It exports one C function:
//
//   bool EditADOConnection(DBLinkConnection* connection);
//
// which shows a modal dialog over the running Qt application, lets the user edit the ADO
// connection string ("Provider=...;Data Source=...;User ID=...;Password=...;Initial Catalog=...")
// and returns true when the user confirmed; only then is the string replaced.

#include <stdbool.h>
#include <stddef.h>

extern "C" {

struct DBLinkConnection {
    // UTF-8, allocated with malloc; on confirmation the library frees it and stores a new one
    // allocated with malloc.
    char* connection_string;
    // The caller's own connection test for the "Проверить соединение" button (may be null: the
    // button is then disabled). Returns true when a connection opened; on failure it may set *error
    // to a malloc'd text.
    bool (*test)(const char* connection_string, char** error);
};

typedef bool (*EditADOConnectionFunction)(DBLinkConnection* connection);

bool EditADOConnection(DBLinkConnection* connection);
}

// The file name the loader asks the system's library search for.
#define DBLINKCFG_LIBRARY_NAME "libDBLinkCfg.so"
