/*
 * Ties settings to lines of an ini file through one table of section, key and member, so loading
 * and saving walk the same list. Load_Settings hands each entry to ReadKey and Save_Settings to
 * WriteKey; both choose the typed ini call by the kind of member the entry holds. The settings
 * handled outside the table go one way: the address and the log limit are only read, the separator
 * is only written. Saving loads the existing file and changes it in memory, so lines without an
 * entry survive.
 */
#include "trelmo/model/settings_file.h"

#include <filesystem>
#include <string_view>
#include <variant>

#include "platform/ini/ini_file.h"

namespace trelmo {
namespace {

// A time of day: an integer in memory, "HH:mm:ss" in the file.
struct Time {
    // TimeOfDay is just another name for int32_t, so without this wrapper a time's member pointer
    // would select the integer alternative of Key::field and be read and written as a plain
    // number.
    TimeOfDay Settings::*member;
};

struct Key {
    const char* section;
    const char* key;
    std::variant<int32_t Settings::*, bool Settings::*, Time> field;
};

// Merges the lambdas into one visitor with a call operator for each alternative of Key::field. An
// alternative added there without a matching lambda fails to compile in both ReadKey and WriteKey.
template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

const Key kKeys[] = {
    {"TU", "WrkTime", &Settings::WrkTime},
    {"Zasch", "Inteval_Zasch", &Settings::Inteval_Zasch},
    {"Zasch", "Get_Zach_Par", &Settings::Get_Zach_Par},
    {"Arhc_Period_Timeout", "Arhc_Period_Timeout", &Settings::Arhc_Period_Timeout},
    {"Can_Arhc_period", "Can_Arhc_period", &Settings::Can_Arhc_period},
    {"Profil", "TimeArch", Time{&Settings::TimeArch}},
    {"Profil", "CanArch_Profil_by_Timer", &Settings::CanArch_Profil_by_Timer},
    {"Time_Sync_Time", "Time_Sync_Time", Time{&Settings::Time_Sync_Time}},
    {"Can_Sync_Time", "Can_Sync_Time", &Settings::Can_Sync_Time},
    {"PQ_avg", "Calc_PQ_avg", &Settings::Calc_PQ_avg},
    {"PQ_avg", "Time_Integr_PQ_avg", &Settings::Time_Integr_PQ_avg},
    {"Timeout_Merc230", "Timeout_Merc230", &Settings::Timeout_Merc230},
    {"Povtor_Zapros", "Povtor_Zapros", &Settings::Povtor_Zapros},
    {"Interval_oprosa_ch", "Interval_oprosa_ch", &Settings::Interval_oprosa_ch},
    {"Save_Obmen_v_File", "Save_Obmen_v_File", &Settings::Save_Obmen_v_File},
    {"Group_Read_P_I_U", "Group_Read_P_I_U", &Settings::Group_Read_P_I_U},
    {"P_S_Q_kVt", "P_S_Q_kVt", &Settings::P_S_Q_kVt},
    {"UseWebServer", "UseWebServer", &Settings::UseWebServer},
    {"Port_WebServ", "Port_WebServ", &Settings::Port_WebServ},
    {"Arch_To_bd_SQL", "Arch_To_bd_SQL", &Settings::Arch_To_bd_SQL},
    {"Interval_arch", "Interval_arch", &Settings::Interval_arch},
    {"Fast_Frame_End", "Fast_Frame_End", &Settings::Fast_Frame_End},
};

// Read at start-up, never written.
constexpr std::string_view kReadOnlyKey = "WrkTime";
// Written by the settings dialog only; start-up keeps the separator it has.
constexpr const char* kSeparatorSection = "Profil";
constexpr const char* kSeparatorKey = "ProfilSeparator";

void ReadKey(const platform::IniFile& ini, const Key& k, Settings& settings) {
    // The fallback is the struct's initial value, not what `settings` holds now: with
    // Povtor_Zapros at 5 in memory and no such key in the file, loading sets it back to 0.
    static const Settings defaults;
    std::visit(
        Overloaded{
            [&](int32_t Settings::*m) { settings.*m = ini.ReadInteger(k.section, k.key, defaults.*m); },
            [&](bool Settings::*m) { settings.*m = ini.ReadBool(k.section, k.key, defaults.*m); },
            [&](Time t) { settings.*t.member = ini.ReadTime(k.section, k.key, defaults.*t.member); },
        },
        k.field);
}

void WriteKey(platform::IniFile& ini, const Key& k, const Settings& settings) {
    std::visit(Overloaded{
                   [&](int32_t Settings::*m) { ini.WriteInteger(k.section, k.key, settings.*m); },
                   [&](bool Settings::*m) { ini.WriteBool(k.section, k.key, settings.*m); },
                   [&](Time t) { ini.WriteTime(k.section, k.key, settings.*t.member); },
               },
               k.field);
}

}  // namespace

void Load_Settings(Settings& settings, const std::string& path) {
    // A file that does not load is treated as an empty one, so the settings read below take their
    // defaults and the caller gets no sign of it.
    const platform::IniFile ini = platform::IniFile::Load(path).value_or(platform::IniFile{});
    for (const Key& k : kKeys)
        ReadKey(ini, k, settings);
    // Set by hand in the file; the dialog does not show them, so saving leaves their lines as they are.
    settings.Address_WebServ = ini.ReadString("Address_WebServ", "Address_WebServ", "");
    settings.Log_Size_Limit_MB =
        ini.ReadInteger("Log_Size_Limit_MB", "Log_Size_Limit_MB", Settings{}.Log_Size_Limit_MB);
}

bool Save_Settings(const Settings& settings, const std::string& path, const std::string& value_file_path) {
    std::optional<platform::IniFile> ini = platform::IniFile::Load(path);
    bool saved = false;
    if (ini) {
        for (const Key& k : kKeys) {
            // kReadOnlyKey is a string_view, so this compares the characters; two plain char
            // pointers would compare addresses.
            if (k.key != kReadOnlyKey)
                WriteKey(*ini, k, settings);
        }
        ini->WriteString(kSeparatorSection, kSeparatorKey, settings.ProfilSeparator);
        saved = ini->Save(path);
    }
    // Reached after a failed save too, so the value file goes in either case.
    std::error_code ignored;  // a value file that is already gone is fine
    std::filesystem::remove(value_file_path, ignored);
    return saved;
}

}  // namespace trelmo
