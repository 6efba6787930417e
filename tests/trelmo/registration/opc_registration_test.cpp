/*
 * Checks how the OPC server enters itself in the registry and leaves it again, using a registry
 * kept in a temporary folder. Registration runs in two steps, first RegisterServerClass and then
 * RegisterOPCServer, and the second overwrites the category description left by the first. The
 * tests compare the complete result of both steps, follow the state between them, undo them beside
 * a foreign server's key, and read the start command back as arguments. The last test puts the
 * registry where nothing can be written and expects registering to throw and unregistering to
 * return false.
 */
#include "trelmo/registration/opc_registration.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/com/opc_types.h"
#include "platform/registry/command_line.h"
#include "platform/registry/component_categories.h"
#include "tests/support/temp_dir.h"
#include "trelmo/opc/class_ids.h"

namespace trelmo {
namespace {

class OpcRegistration : public testing::Test {
  protected:
    // Overrides any inherited locale, so the result does not hang on the machine's language. The
    // expected description sits under 409, the hexadecimal language identifier of US English.
    OpcRegistration() { ::setenv("LC_ALL", "en_US.UTF-8", 1); }

    // Must stay above registry_: members are built in the order of declaration, and the registry's
    // path is taken from this folder.
    testsupport::TempDir dir_;
    platform::Registry registry_{dir_.File("registry")};
    // With no program folder and the last flag false the start command is the bare path, which is
    // what LocalServer32 holds in the expected text below.
    const ServerClass server_ = TrelmoServerClass("/opt/trelmo/bin/trelmo", std::nullopt, false);
    const std::string clsid_ = platform::GuidToString(CLSID_OPCDataAccess20);
};

TEST_F(OpcRegistration, RegServerWritesExactlyTheKeysOfBothRegistrations) {
    RegisterServerClass(registry_, server_);
    ASSERT_TRUE(RegisterOPCServer(registry_, server_));
    const std::string cls = "CLSID\\" + clsid_;
    // The whole registry is compared as text, so one key or value too many fails as surely as a
    // missing one. Parent keys without values, such as [AppID], have their own line, and so does
    // the empty OPC key at the end.
    const std::string expected =
        "[AppID]\n"
        "[AppID\\" +
        clsid_ +
        "]\n"
        "@=\"OPC Server for Trelmo\"\n"
        "\"RunAs\"=\"Interactive User\"\n"
        "[CLSID]\n"
        "[" +
        cls +
        "]\n"
        "@=\"OPC Server for Trelmo\"\n"
        "\"AppID\"=\"" +
        clsid_ +
        "\"\n"
        "[" +
        cls +
        "\\Implemented Categories]\n"
        "[" +
        cls +
        "\\Implemented Categories\\{63D5F432-CFE4-11D1-B2C8-0060083BA1FB}]\n"
        "[" +
        cls +
        "\\LocalServer32]\n"
        "@=\"/opt/trelmo/bin/trelmo\"\n"
        "[" +
        cls +
        "\\ProgID]\n"
        "@=\"Trelmo.OPCServer\"\n"
        "[" +
        cls +
        "\\TypeLib]\n"
        "@=\"" +
        platform::GuidToString(LIBID_sOPC) +
        "\"\n"
        "[" +
        cls +
        "\\Version]\n"
        "@=\"1.0\"\n"
        "[Component Categories]\n"
        "[Component Categories\\{63D5F432-CFE4-11D1-B2C8-0060083BA1FB}]\n"
        "\"409\"=\"OPC Daten Server V2.0\"\n"
        "[Trelmo.OPCServer]\n"
        "@=\"OPC Server for Trelmo\"\n"
        "[Trelmo.OPCServer\\Clsid]\n"
        "@=\"" +
        clsid_ +
        "\"\n"
        "[Trelmo.OPCServer\\OPC]\n";
    EXPECT_EQ(registry_.Read().Format(), expected);
}

TEST_F(OpcRegistration, TheFirstDescriptionIsWrittenBeforeTheSecondReplacesIt) {
    // This is the part of the first step that writes the category. The AppID key does not exist
    // after it, so that key has to come from a later call.
    RegisterProgIdAndCategory(registry_, server_);
    EXPECT_EQ(platform::CategoryDescription(registry_.Read(), platform::CATID_OPCDAServer20, 0x409),
              "KVX OPC Data Access");
    EXPECT_FALSE(registry_.KeyExists("AppID\\" + clsid_));
    ASSERT_TRUE(RegisterOPCServer(registry_, server_));
    EXPECT_EQ(platform::CategoryDescription(registry_.Read(), platform::CATID_OPCDAServer20, 0x409),
              "OPC Daten Server V2.0");
    EXPECT_EQ(platform::ClassesImplementing(registry_.Read(), platform::CATID_OPCDAServer20),
              std::vector<platform::CLSID>{CLSID_OPCDataAccess20});
}

TEST_F(OpcRegistration, UnregServerAfterRegServerLeavesOnlyTheSharedCategory) {
    // A foreign class is planted first, to show that unregistering removes our own class key and
    // not the whole CLSID branch.
    registry_.SetValue("CLSID\\{00000000-0000-0000-0000-000000000001}", "", "another server");
    RegisterServerClass(registry_, server_);
    ASSERT_TRUE(RegisterOPCServer(registry_, server_));
    UnregisterServerClass(registry_, server_);
    ASSERT_TRUE(UnRegisterOPCServer(registry_, server_));
    // One snapshot taken after both removals serves the checks that follow; the repeated removal
    // further down does not change it.
    const platform::RegistryData data = registry_.Read();
    EXPECT_FALSE(data.KeyExists("Trelmo.OPCServer"));
    EXPECT_FALSE(data.KeyExists("CLSID\\" + clsid_));
    EXPECT_FALSE(data.KeyExists("AppID\\" + clsid_));
    EXPECT_TRUE(platform::ClassesImplementing(data, platform::CATID_OPCDAServer20).empty());
    // Other OPC servers share the category; only our mark goes.
    EXPECT_TRUE(platform::CategoryDescription(data, platform::CATID_OPCDAServer20, 0x409));
    EXPECT_TRUE(data.KeyExists("CLSID\\{00000000-0000-0000-0000-000000000001}"));
    // Unregistering again finds nothing to remove and is no failure.
    UnregisterServerClass(registry_, server_);
    EXPECT_TRUE(UnRegisterOPCServer(registry_, server_));
}

// A path with a space is put in quotes, one without stays bare. The flag adds --headless ahead of
// --dir.
TEST_F(OpcRegistration, LocalServerHoldsTheQuotedPathAndTheProgramFolder) {
    EXPECT_EQ(LocalServerCommand("/opt/trelmo/bin/trelmo", std::nullopt, false), "/opt/trelmo/bin/trelmo");
    EXPECT_EQ(LocalServerCommand("/home/me/My Programs/trelmo", "/var/lib/trelmo", true),
              "\"/home/me/My Programs/trelmo\" --headless --dir /var/lib/trelmo");
    const ServerClass server = TrelmoServerClass("/home/me/My Programs/trelmo", "/srv/data dir", false);
    RegisterServerClass(registry_, server);
    const std::string command = *registry_.GetValue("CLSID\\" + clsid_ + "\\LocalServer32");
    // Splitting the stored command has to give back three arguments with their spaces intact.
    // Without quotes, "/srv/data dir" would fall apart into two.
    EXPECT_EQ(platform::SplitCommandLine(command),
              (std::vector<std::string>{"/home/me/My Programs/trelmo", "--dir", "/srv/data dir"}));
}

TEST_F(OpcRegistration, AnUnwritableRegistryStopsWithTheRegistryError) {
    // A plain file takes the place of the parent folder, so no registry file can be created
    // beneath it, whatever rights the test runs with.
    dir_.Write("file", "not a folder");
    platform::Registry broken(dir_.File("file/registry"));
    // Caught by hand because the text of the error is checked too, not just its type.
    try {
        RegisterServerClass(broken, server_);
        FAIL() << "no error";
    } catch (const RegistryWriteError& e) {
        EXPECT_STREQ(e.what(), "Error creating system registry entry");
    }
    EXPECT_THROW(RegisterOPCServer(broken, server_), RegistryWriteError);
    EXPECT_FALSE(UnRegisterOPCServer(broken, server_));
}

}  // namespace
}  // namespace trelmo
