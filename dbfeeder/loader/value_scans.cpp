// The scans of value files: "*.ti" (one block each) and "*.TI2" (hand-off and retry files).

#include <filesystem>

#include "dbfeeder/loader/loader_scans.h"
#include "dbfeeder/loader/retry_file.h"
#include "platform/textfile/text_file.h"
#include "platform/textfile/whole_file.h"

namespace dbfeeder {
namespace {

enum BlockState { kUnsettled = 0, kStored = 1, kNotStored = 2 };

bool Remove_File(const std::string& path) {
    std::error_code error;
    return std::filesystem::remove(path, error) && !error;
}

}  // namespace

std::optional<std::string> Read_Input_Bytes(const std::string& path) {
    std::optional<std::string> bytes = platform::ReadWholeFile(path);
    if (!bytes && File_Size(path) >= 0)
        throw FileFormatError("Cannot open file \"" + path + "\"");
    return bytes;
}

std::optional<std::vector<std::string>> Read_Input_File(const std::string& path) {
    const std::optional<std::string> bytes = Read_Input_Bytes(path);
    if (!bytes)
        return std::nullopt;
    return platform::SplitTextLines(*bytes);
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
    const std::optional<std::string> bytes = Read_Input_Bytes(path);
    if (!bytes)
        return;
    const TI_Block block = Read_Ti_File(*bytes, Quotes());
    const std::string failure = "Ошибка удления " + block.name;
    // Stored before but not deleted: only the deletion is tried again.
    if (undeleted_.Contains(path) || store_.Store_Block(block, current))
        Delete_Stored(path, failure);
}

void LoaderScans::ScanHandoff() {
    for (const std::string& name : Begin_Scan(".TI2"))
        Handle_Handoff(context_.InputFolder() + name);
}

void LoaderScans::Store_Handoff_Blocks(TI2_Reader& blocks, bool current, std::vector<int>& states) {
    const MinuteStore::Outcome done = [&states, &blocks](std::size_t id, bool stored) {
        states[id] = stored ? kStored : kNotStored;
        if (stored)
            blocks.Release(id);
    };
    for (std::size_t i = 0; i < blocks.Size(); ++i) {
        const TI2_Item& item = blocks.Item(i);
        if (!current && store_.Append(item.block, item.warnings, i, done))
            continue;
        for (const std::string& warning : item.warnings)
            context_.log.Log(warning);
        done(i, store_.Store_Block(item.block, current));
    }
    store_.Flush(done);
}

void LoaderScans::Handle_Handoff(const std::string& path) {
    const bool current = File_Size(path) <= kCurrentFileBytes;
    const std::optional<std::string> bytes = Read_Input_Bytes(path);
    if (!bytes)
        return;
    TI2_Layout layout = Locate_Ti2_Blocks(*bytes);
    const std::string delete_failure = "Ошибка удаления " + layout.last_block_name;
    if (undeleted_.Contains(path)) {
        Delete_Stored(path, delete_failure);
        return;
    }
    TI2_Reader blocks(*bytes, std::move(layout.blocks), Quotes());
    std::vector<int> states(blocks.Size(), kUnsettled);
    const auto not_stored = [&] {
        std::vector<TI_Block> left;
        for (std::size_t i = 0; i < states.size(); ++i)
            if (states[i] != kStored)
                left.push_back(blocks.Item(i).block);
        return left;
    };
    const std::string retry_failure = "Ошибка создания файла с ошибочной инф о ТИ " + layout.last_block_name;
    try {
        Store_Handoff_Blocks(blocks, current, states);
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
    if (layout.bad_count_warning)
        context_.log.Log(*layout.bad_count_warning);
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
