// The scans of value files: "*.ti" (one block each) and "*.TI2" (hand-off and retry files).

#include <filesystem>

#include "dbfeeder/loader/loader_scans.h"
#include "dbfeeder/loader/retry_file.h"
#include "platform/textfile/text_file.h"

namespace dbfeeder {
namespace {

enum BlockState { kUnsettled = 0, kStored = 1, kNotStored = 2 };

bool Remove_File(const std::string& path) {
    std::error_code error;
    return std::filesystem::remove(path, error) && !error;
}

}  // namespace

std::optional<std::vector<std::string>> Read_Input_File(const std::string& path) {
    std::optional<std::vector<std::string>> lines = platform::ReadTextLines(path);
    if (!lines && File_Size(path) >= 0)
        throw FileFormatError("Cannot open file \"" + path + "\"");
    return lines;
}

void LoaderScans::Delete_Stored(const std::string& path, const std::string& failure) {
    // The rows must be on disk before their only other copy goes.
    if (context_.db.Sync() && Remove_File(path)) {
        undeleted_.Forget(path);
        return;
    }
    context_.log.Log(failure);
    undeleted_.Remember(path);
}

void LoaderScans::ScanSingleBlocks() {
    for (const std::string& name : Begin_Scan(".ti"))
        Handle_Single_Block(context_.InputFolder() + name);
}

void LoaderScans::Handle_Single_Block(const std::string& path) {
    const bool current = File_Size(path) <= kCurrentFileBytes;
    const std::optional<std::vector<std::string>> lines = Read_Input_File(path);
    if (!lines)
        return;
    const TI_Block block = Read_Ti_File(*lines, Quotes());
    const std::string failure = "Ошибка удления " + block.name;
    // Stored before but not deleted: only the deletion is tried again.
    if (undeleted_.Contains(path) || store_.Store_Block(block, current))
        Delete_Stored(path, failure);
}

void LoaderScans::ScanHandoff() {
    for (const std::string& name : Begin_Scan(".TI2"))
        Handle_Handoff(context_.InputFolder() + name);
}

void LoaderScans::Store_Handoff_Blocks(const TI2_Contents& contents, bool current, std::vector<int>& states) {
    const MinuteStore::Outcome done = [&states](std::size_t id, bool stored) {
        states[id] = stored ? kStored : kNotStored;
    };
    for (std::size_t i = 0; i < contents.items.size(); ++i) {
        for (const std::string& warning : contents.items[i].warnings)
            context_.log.Log(warning);
        if (!current && store_.Append(contents.items[i].block, i, done))
            continue;
        done(i, store_.Store_Block(contents.items[i].block, current));
    }
    store_.Flush(done);
}

void LoaderScans::Handle_Handoff(const std::string& path) {
    const bool current = File_Size(path) <= kCurrentFileBytes;
    const std::optional<std::vector<std::string>> lines = Read_Input_File(path);
    if (!lines)
        return;
    const TI2_Contents contents = Read_Ti2_File(*lines, Quotes());
    const std::string delete_failure = "Ошибка удаления " + contents.last_block_name;
    if (undeleted_.Contains(path)) {
        Delete_Stored(path, delete_failure);
        return;
    }
    std::vector<int> states(contents.items.size(), kUnsettled);
    const auto not_stored = [&] {
        std::vector<TI_Block> blocks;
        for (std::size_t i = 0; i < states.size(); ++i)
            if (states[i] != kStored)
                blocks.push_back(contents.items[i].block);
        return blocks;
    };
    const std::string retry_failure =
        "Ошибка создания файла с ошибочной инф о ТИ " + contents.last_block_name;
    try {
        Store_Handoff_Blocks(contents, current, states);
    } catch (...) {
        // The blocks not yet stored move to a retry file, so the file is not stored twice when the
        // next cycle reads it again.
        store_.Abandon();
        if (Write_Retry(not_stored()))
            Delete_Stored(path, delete_failure);
        else
            context_.log.Log(retry_failure);
        throw;
    }
    if (contents.bad_count_warning)
        context_.log.Log(*contents.bad_count_warning);
    // The blocks not stored must be safe in a retry file before their file goes; when it cannot be
    // written the file stays and is read again.
    if (!Write_Retry(not_stored())) {
        context_.log.Log(retry_failure);
        return;
    }
    Delete_Stored(path, delete_failure);
}

bool LoaderScans::Write_Retry(const std::vector<TI_Block>& blocks) {
    if (blocks.empty())
        return true;
    return Write_Retry_File(context_.InputFolder(), blocks, LocalNow(context_.clock), random_);
}

}  // namespace dbfeeder
