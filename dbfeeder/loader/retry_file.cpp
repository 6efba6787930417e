/*
 * Turns blocks into a new file: Ti2_Lines lays out the lines, Retry_File_Bytes encodes them, and
 * Write_Retry_File tries names from Retry_File_Name until one is free.
 */
#include "dbfeeder/loader/retry_file.h"

#include <cstdio>

#include "dbfeeder/loader/ti_file.h"
#include "platform/codepage/cp1251.h"
#include "platform/textfile/whole_file.h"

namespace dbfeeder {

std::string Retry_File_Name(const platform::DateTime& now, int random) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%02d_%02d_%04d_%02d_%02d_%02d_%03d", now.day, now.month, now.year,
                  now.hour, now.minute, now.second, now.millisecond);
    // Nothing separates the milliseconds from the random number: 012 and 42 end the name as
    // "01242.TI2".
    return "ti2t" + std::string(stamp) + std::to_string(random) + ".TI2";
}

std::string Retry_File_Bytes(const std::vector<TI_Block>& blocks) {
    std::string text;
    for (const std::string& line : Ti2_Lines(blocks))
        text += line + "\r\n";
    return platform::Utf8ToCp1251(text);
}

bool Write_Retry_File(const std::string& folder, const std::vector<TI_Block>& blocks,
                      const platform::DateTime& now, const std::function<int()>& random) {
    const std::string bytes = Retry_File_Bytes(blocks);
    // The bytes and `now` are the same for each attempt, so only random() changes the name. Only a
    // taken name leads to another attempt; another failure returns false at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const platform::CreateResult result =
            platform::CreateFileOnce(folder + Retry_File_Name(now, random()), bytes, 0666);
        if (result != platform::CreateResult::AlreadyExists)
            return result == platform::CreateResult::Created;
    }
    return false;
}

}  // namespace dbfeeder
