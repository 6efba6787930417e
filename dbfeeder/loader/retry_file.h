#pragma once
// Retry files: the blocks of a hand-off file that were not stored, written back into the input
// folder as "ti2t" + time + a random number + ".TI2", so a later scan reads them like any hand-off
// file.

#include <functional>
#include <string>
#include <vector>

#include "dbfeeder/loader/ti_block.h"

namespace dbfeeder {

// "ti2t" + "dd_mm_yyyy_hh_nn_ss_zzz" + random (0..8999) + ".TI2".
std::string Retry_File_Name(const platform::DateTime& now, int random);

// The blocks as the bytes of a retry file.
std::string Retry_File_Bytes(const std::vector<TI_Block>& blocks);

// Writes the blocks to a new retry file in `folder` (with a trailing separator); an existing file
// is never replaced, another random number is drawn instead. The file appears whole or not at all.
// False when it could not be written.
bool Write_Retry_File(const std::string& folder, const std::vector<TI_Block>& blocks,
                      const platform::DateTime& now, const std::function<int()>& random);

}  // namespace dbfeeder
