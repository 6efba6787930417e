/*
 * Checks that loading a library tells a missing file, a file that is no library and a success
 * apart, and that a lookup in vain gives null.
 */
#include "platform/library/loadable_library.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

TEST(LoadableLibrary, TellsAMissingFileFromOneThatIsNoLibrary) {
    const testsupport::TempDir dir;
    const LoadableLibrary missing(dir.File("libNothing.so"));
    EXPECT_EQ(missing.Loaded(), LoadableLibrary::Failure::NotFound);
    EXPECT_EQ(missing.Function("anything"), nullptr);

    const LoadableLibrary text(dir.Write("libText.so", "no ELF here"));
    EXPECT_EQ(text.Loaded(), LoadableLibrary::Failure::LoadError);
}

TEST(LoadableLibrary, FindsAnExportedFunctionByTheSystemSearch) {
    // A name without a slash goes through the system's library search, unlike the full paths
    // above.
    const LoadableLibrary c("libc.so.6");
    ASSERT_EQ(c.Loaded(), LoadableLibrary::Failure::None);
    // The cast must match the real signature of strlen.
    const auto length = reinterpret_cast<std::size_t (*)(const char*)>(c.Function("strlen"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("four"), 4u);
    EXPECT_EQ(c.Function("no_such_function_here"), nullptr);
}

}  // namespace
}  // namespace platform
