#pragma once
// Where programs a test starts keep the user's own files: the instance lock and class sockets
// (the runtime folder) and the registry. A test points them at its own folder, so runs in
// parallel never meet, nor touch the files of the user running the tests.

#include <stdlib.h>

#include <filesystem>

namespace testsupport {

// For programs started from now on by this test process.
inline void Keep_User_Files_In(const std::filesystem::path& folder) {
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ::setenv("TRELMO_REGISTRY", (folder / "registry").c_str(), 1);
}

}  // namespace testsupport
