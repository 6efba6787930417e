#pragma once
// Download of a meter's power profile: the link check, then one request per half-hour record.

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/clock/clock.h"
#include "trelmo/meter/channel.h"
#include "trelmo/meter/exchange_log.h"
#include "trelmo/meter/profile_file.h"
#include "trelmo/meter/profile_records.h"
#include "trelmo/model/meter_record.h"

namespace trelmo {

// "0".."9" and "A".."F" give 0..15, any other character 0.
int Kod_Hex(char c);
// Four and six hexadecimal digits, most significant first.
int32_t Hex4_To_Int(std::string_view digits);
int32_t Hex6_To_Int(std::string_view digits);

// What a download works with, lent by the polling thread.
struct ProfileJob {
    Channel& channel;
    ExchangeLog& log;
    platform::TimeSource& clock;
    std::function<bool()> Terminated;
    ProfileFiles files;
    bool Save_Obmen_v_File = false;  // also write the record dump "profil_1_<Name>.txt"
};

// Lengthens the serial time-outs for a download and runs Get_Profil when the meter's MustGetProfil1
// is set.
void Check_Profil(TSET4TM& meter, ProfileRecords& records, const ProfileJob& job);

// Downloads all records and saves the profile files when the meter answers the link check.
// MustGetProfil1 is cleared in every case. A stop request ends the download at the next record
// without saving.
void Get_Profil(TSET4TM& meter, ProfileRecords& records, const ProfileJob& job);

}  // namespace trelmo
