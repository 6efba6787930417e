#include "trelmo/meter/profile_download.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/textfile/text_file.h"
#include "trelmo/meter/frame.h"

namespace trelmo {
namespace {

constexpr int kProfileNumber = 1;
constexpr int kProfileTimeout = 10;  // extra milliseconds on serial time-outs during a download
// "~", address, echo, one more character, six energy and four power digits, sum and carriage return.
constexpr std::size_t kRecordAnswerLength = 19;

int32_t Hex_To_Int(std::string_view digits) {
    int32_t value = 0;
    for (char c : digits)
        value = value * 16 + Kod_Hex(c);
    return value;
}

void Clear_Latched_Energies(TSET4TM& meter) {
    for (TE_z& e : meter.E_z)
        e.Flag = 0;
}

std::string Exchange(Channel& channel, const std::string& request) {
    channel.Send_Packet(request);
    return channel.Read_Packet();
}

// A record answer that passed its sum check once or on the repeated request; empty otherwise.
std::string Read_Record(Channel& channel, const TSET4TM& meter, int r) {
    const std::string request = Profile_Record_Request(meter, r);
    std::string answer = Exchange(channel, request);
    if (!Check_KS(answer))
        answer = Exchange(channel, request);
    // A checked answer too short to carry the digits (an error answer) is no record either.
    if (!Check_KS(answer) || answer.size() < kRecordAnswerLength)
        return {};
    return answer;
}

// Fills records from the meter; false when a stop request ended the download.
bool Download(TSET4TM& meter, ProfileRecords& records, const ProfileJob& job,
              std::vector<std::string>& dump) {
    const int64_t ratio = static_cast<int64_t>(meter.Ki) * meter.Ku;
    for (int r = 1; r <= kProfileRecords; ++r) {
        if (job.Terminated())
            return false;
        const std::string answer = Read_Record(job.channel, meter, r);
        records.Profil_Good[r] = !answer.empty();
        if (answer.empty())
            continue;
        const std::string energy = answer.substr(6, 6);
        const std::string power = answer.substr(12, 4);
        records.Profil_E[r] = Hex6_To_Int(energy) * ratio;
        records.Profil_P[r] = Hex4_To_Int(power) * ratio;
        if (job.Save_Obmen_v_File)
            dump.push_back(std::to_string(r) + " Profil_E_str= " + energy + " Profil_P_str= " + power +
                           " E " + std::to_string(records.Profil_E[r]) + " P " +
                           std::to_string(records.Profil_P[r]));
    }
    return true;
}

}  // namespace

int Kod_Hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

int32_t Hex4_To_Int(std::string_view digits) {
    return Hex_To_Int(digits.substr(0, 4));
}

int32_t Hex6_To_Int(std::string_view digits) {
    return Hex_To_Int(digits.substr(0, 6));
}

void Check_Profil(TSET4TM& meter, ProfileRecords& records, const ProfileJob& job) {
    job.channel.Set_Timeout_Profil(kProfileTimeout);
    if (meter.MustGetProfil1)
        Get_Profil(meter, records, job);
}

void Get_Profil(TSET4TM& meter, ProfileRecords& records, const ProfileJob& job) {
    // Cleared however the download ends; requests repeated while it ran are served by this download.
    struct ClearRequest {
        TSET4TM& meter;
        ~ClearRequest() { meter.MustGetProfil1 = false; }
    } clear_request{meter};
    if (!job.channel.Open_Port() || !job.channel.Setup_Port(meter))
        return;
    Clear_Latched_Energies(meter);
    if (Exchange(job.channel, Link_Check_Request(meter)).size() <= 4)
        return;
    std::vector<std::string> dump;
    if (!Download(meter, records, job, dump))
        return;
    Clear_Latched_Energies(meter);
    Save_Profil(kProfileNumber, records, meter, job.clock.NowLocal(), job.files, job.log);
    if (job.Save_Obmen_v_File)
        platform::WriteTextLines((std::filesystem::path(job.files.program_dir) /
                                  ("profil_1_" + Profile_File_Name(meter.Name) + ".txt"))
                                     .string(),
                                 dump);
}

}  // namespace trelmo
