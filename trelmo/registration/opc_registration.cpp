/*
 * Writes and removes the registry keys through which COM and OPC clients find and start the
 * server. TrelmoServerClass gathers the identifiers and the start command into one ServerClass,
 * which every registration and removal then takes. Each step is a single Registry::Update whose
 * lambda returns false at the first failed write. MustUpdate turns a failed update into
 * RegistryWriteError, while the other steps hand the result back as a bool. RegisterOPCServer and
 * UnRegisterOPCServer build on the ProgID halves, so those run first and the rest depends on them.
 */
#include "trelmo/registration/opc_registration.h"

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "platform/com/opc_types.h"
#include "platform/registry/command_line.h"
#include "platform/registry/component_categories.h"
#include "trelmo/opc/class_ids.h"

namespace trelmo {
namespace {

using platform::CategoryMark;
using platform::Registry;
using platform::RegistryData;

std::string ClassKey(const ServerClass& server) {
    return "CLSID\\" + platform::GuidToString(server.clsid);
}

std::string AppIdKey(const ServerClass& server) {
    return "AppID\\" + platform::GuidToString(server.clsid);
}

// One change that must succeed, under one lock and one save.
void MustUpdate(Registry& registry, const std::function<bool(RegistryData&)>& change) {
    if (!registry.Update(change))
        throw RegistryWriteError();
}

// The result of DeleteKey is dropped, so a key that is already gone does not stop the remaining
// deletions.
void DeleteKeys(RegistryData& data, std::initializer_list<std::string> keys) {
    for (const std::string& key : keys)
        data.DeleteKey(key);
}

// The category is registered before the class is marked as implementing it; if the first step
// fails, the mark is not attempted.
bool RegisterCategoryAndMark(RegistryData& data, const ServerClass& server, std::string_view description) {
    return platform::RegisterCategory(data, platform::CATID_OPCDAServer20, platform::UserDefaultLocale(),
                                      description) &&
           platform::MarkClass(data, server.clsid, platform::CATID_OPCDAServer20, CategoryMark::Implemented);
}

}  // namespace

std::string LocalServerCommand(const std::string& program, const std::optional<std::string>& dir,
                               bool headless) {
    // The parts stay separate until JoinCommandLine, which does the quoting. Program "/opt/my
    // srv", headless, with dir "/data" gives four arguments: the path, --headless, --dir and
    // /data.
    std::vector<std::string> arguments{program};
    if (headless)
        arguments.push_back("--headless");
    if (dir) {
        arguments.push_back("--dir");
        arguments.push_back(*dir);
    }
    return platform::JoinCommandLine(arguments);
}

ServerClass TrelmoServerClass(const std::string& program, const std::optional<std::string>& dir,
                              bool headless) {
    return {CLSID_OPCDataAccess20,
            kProgId,
            kServerDescription,
            LIBID_sOPC,
            kTypeLibMajor,
            kTypeLibMinor,
            LocalServerCommand(program, dir, headless)};
}

void RegisterServerClass(Registry& registry, const ServerClass& server) {
    MustUpdate(registry, [&](RegistryData& data) {
        const std::string clsid = platform::GuidToString(server.clsid);
        const std::string key = ClassKey(server);
        char version[32];
        // Major 1 and minor 0 give "1.0"; two 16-bit numbers with the dot and the terminator need
        // at most 12 bytes.
        std::snprintf(version, sizeof version, "%d.%d", server.type_library_major, server.type_library_minor);
        return data.SetValue(key, "", server.description) &&
               data.SetValue(key + "\\LocalServer32", "", server.local_server) &&
               data.SetValue(server.prog_id, "", server.description) &&
               data.SetValue(server.prog_id + "\\Clsid", "", clsid) &&
               data.SetValue(key + "\\ProgID", "", server.prog_id) &&
               data.SetValue(key + "\\Version", "", version) &&
               data.SetValue(key + "\\TypeLib", "", platform::GuidToString(server.type_library));
    });
}

void UnregisterServerClass(Registry& registry, const ServerClass& server) {
    MustUpdate(registry, [&](RegistryData& data) {
        const std::string key = ClassKey(server);
        DeleteKeys(data, {key + "\\ProgID", server.prog_id + "\\Clsid", server.prog_id,
                          key + "\\LocalServer32", key, key + "\\TypeLib", key + "\\Version"});
        return true;
    });
}

void RegisterProgIdAndCategory(Registry& registry, const ServerClass& server) {
    MustUpdate(registry, [&](RegistryData& data) {
        const std::string key = ClassKey(server);
        // The ProgID leads to the class through its Clsid subkey, and the class leads back through
        // its ProgID subkey, so both sides must be written from the same ServerClass. The OPC
        // subkey gets no value here. LocalServer32 is not written in this step; it comes from
        // RegisterServerClass.
        return data.SetValue(server.prog_id, "", server.description) &&
               data.SetValue(server.prog_id + "\\Clsid", "", platform::GuidToString(server.clsid)) &&
               data.CreateKey(server.prog_id + "\\OPC") && data.SetValue(key, "", server.description) &&
               data.SetValue(key + "\\ProgID", "", server.prog_id) &&
               RegisterCategoryAndMark(data, server, kCategoryDescriptionFirst);
    });
}

bool UnRegisterProgIdAndCategory(Registry& registry, const ServerClass& server) {
    return registry.Update([&](RegistryData& data) {
        const std::string key = ClassKey(server);
        DeleteKeys(data, {key + "\\ProgID", key, server.prog_id + "\\OPC", server.prog_id + "\\Clsid",
                          server.prog_id});
        // Only this class's mark goes; the category itself stays registered. The lambda returns
        // true whatever was found, so removing an absent registration is no failure of its own.
        platform::UnmarkClass(data, server.clsid, platform::CATID_OPCDAServer20, CategoryMark::Implemented);
        return true;
    });
}

// Three separate updates: an exception leaves the first one, and a false result from the second or
// third does not undo the earlier ones.
bool RegisterOPCServer(Registry& registry, const ServerClass& server) {
    RegisterProgIdAndCategory(registry, server);
    const bool app_id = registry.Update([&](RegistryData& data) {
        const std::string clsid = platform::GuidToString(server.clsid);
        // The AppID value on the class key points to the AppID key. There, RunAs "Interactive
        // User" is the COM setting that runs the server in the session of the logged-on user
        // rather than under the client's account.
        return data.SetValue(ClassKey(server), "AppID", clsid) &&
               data.SetValue(AppIdKey(server), "", server.description) &&
               data.SetValue(AppIdKey(server), "RunAs", "Interactive User");
    });
    if (!app_id)
        return false;
    return registry.Update([&](RegistryData& data) {
        return RegisterCategoryAndMark(data, server, kCategoryDescriptionSecond);
    });
}

bool UnRegisterOPCServer(Registry& registry, const ServerClass& server) {
    // When the first half fails, the AppID and class keys are left in place.
    if (!UnRegisterProgIdAndCategory(registry, server))
        return false;
    return registry.Update([&](RegistryData& data) {
        platform::UnmarkClass(data, server.clsid, platform::CATID_OPCDAServer20, CategoryMark::Implemented);
        DeleteKeys(data, {AppIdKey(server), ClassKey(server)});
        return true;
    });
}

}  // namespace trelmo
