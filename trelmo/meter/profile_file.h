#pragma once
// The profile files: a downloaded power profile as dated lines of energy and mean power, kept in
// monthly files "profils/20yy/mm/<Name>_pr<N>.txt" below the program folder and read by the
// consumption viewer.

#include <string>
#include <vector>

#include "trelmo/meter/exchange_log.h"
#include "trelmo/meter/profile_records.h"
#include "trelmo/model/meter_record.h"

namespace trelmo {

struct ProfileFiles {
    std::string program_dir;  // the working directory: download copies and record dumps, "profils"
    std::string ProfileSeparator = ";";
};

// A meter name as a file name: "/" (and NUL) would lead out of the folder, they become "_".
std::string Profile_File_Name(const std::string& Name);

// The header and the good records of the previous and the current month (as of now, an OLE date)
// in time order; current-month half hours that started less than 38 minutes ago are left out.
std::vector<std::string> Profile_Lines(const ProfileRecords& records, const TSET4TM& meter, double now,
                                       const std::string& ProfileSeparator);

// Removes a line equal in its first 19 characters to the line before it, then every line whose
// timestamp comes again further down; each removal is logged. Lists of four lines or less are
// left alone.
void Remove_Repeats(std::vector<std::string>& lines, ExchangeLog& log);

// Writes the download copy "<Name>prN_<N>.txt" and merges the lines into the monthly files. A new
// line enters a monthly file when the file has no line with its timestamp; lines already there are
// never changed or reordered. A month whose file or folder cannot be read or written is skipped.
void Save_Profil(int N, const ProfileRecords& records, const TSET4TM& meter, double now,
                 const ProfileFiles& files, ExchangeLog& log);

}  // namespace trelmo
