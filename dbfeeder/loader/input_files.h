#pragma once
// The files of one kind in the input folder, and the memory of files that were stored but could
// not be deleted, so they are not stored a second time.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_identity.h"

namespace dbfeeder {

// Names of the regular files in `folder` whose name ends in `extension` (letter case ignored, as
// the system's folder search does), in the order the file system returns them. Empty when the
// folder cannot be read.
std::vector<std::string> List_Input_Files(const std::string& folder, std::string_view extension);

// Size of the file in bytes; -1 when it cannot be read.
std::int64_t File_Size(const std::string& path);

// Files whose content is already in the database and only await deletion. A file counts as the
// same while its inode, size and modification time are unchanged.
class UndeletedFiles {
  public:
    bool Contains(const std::string& path) const;
    void Remember(const std::string& path);
    void Forget(const std::string& path) { files_.erase(path); }

  private:
    std::map<std::string, platform::FileIdentity> files_;
};

}  // namespace dbfeeder
