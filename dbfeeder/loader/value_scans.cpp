// The scans of value files: "*.ti" (one block each) and "*.TI2" (hand-off and retry files).

#include <filesystem>

#include "dbfeeder/loader/date_text.h"
#include "dbfeeder/loader/loader_scans.h"
#include "dbfeeder/loader/retry_file.h"
#include "dbfeeder/loader/set_aside.h"
#include "platform/textfile/text_file.h"
#include "platform/textfile/whole_file.h"

namespace dbfeeder {
namespace {

// kNeverStored: not stored, and trying again cannot help.
enum BlockState { kUnsettled = 0, kStored = 1, kNotStored = 2, kNeverStored = 3 };

// A path that no longer exists makes filesystem::remove return false without an error, so a file
// already gone counts as not removed.
bool Remove_File(const std::string& path) {
    std::error_code error;
    return std::filesystem::remove(path, error) && !error;
}

}  // namespace

// The outcome is threefold: the bytes; nothing when the file does not read and File_Size is
// negative too, which callers pass over in silence; or FileFormatError when a file that still has
// a size does not read.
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

// When Sync fails the file is not touched. A path that could not be deleted is remembered, so the
// next scan tries only the deletion and does not store the rows twice. True tells the caller that
// the file's progress may be finished.
bool LoaderScans::Delete_Stored(const std::string& path, const std::string& failure) {
    // The rows must be on disk before their only other copy goes.
    if (context_.db.Sync() && Remove_File(path)) {
        undeleted_.Forget(path);
        return true;
    }
    context_.log.Log(failure);
    undeleted_.Remember(path);
    return false;
}

void LoaderScans::Set_Aside(const std::string& path, const std::string& reason, const std::string& failed) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string what = "Файл " + path + " " + failed + " (" + reason + ")";
    if (const std::optional<std::string> target = Set_Aside_File(context_.InputFolder(), name))
        context_.log.Log(what + ", перенесён в " + *target);
    else
        context_.log.Log(what + " и не перенесён в " + std::string(kBadFolder));
}

// The caller keeps connection_logged for the length of one file. If the connection goes at block 3
// of 10, only the first failed block is logged and the rest stay silent. Failures with the
// connection up are logged block by block.
void LoaderScans::Log_Not_Stored(const TI_Block& block, const std::string& path, bool& connection_logged) {
    const bool connection = !context_.db.IsOpen() || context_.db.ConnectionLost();
    if (connection && connection_logged)
        return;
    connection_logged = connection_logged || connection;
    context_.log.Log("Не записан блок " + block.name + " " + Format_Date_Time_Text(block.time) +
                     " из файла " + path);
}

void LoaderScans::ScanSingleBlocks() {
    for (const std::string& name : Begin_Scan(".ti"))
        Handle_Single_Block(context_.InputFolder() + name);
}

void LoaderScans::Handle_Single_Block(const std::string& path) {
    const bool current = File_Size(path) <= kCurrentFileBytes;
    TI_Block block;
    try {
        const std::optional<std::string> bytes = Read_Input_Bytes(path);
        if (!bytes)
            return;
        // The block is read even when only a deletion is pending, because the failure message
        // needs its name.
        block = Read_Ti_File(*bytes, Quotes());
    } catch (const FileFormatError& error) {
        Set_Aside(path, error.what());
        return;
    }
    const std::string failure = "Ошибка удления " + block.name;
    // Stored before but not deleted: only the deletion is tried again.
    if (undeleted_.Contains(path)) {
        Delete_Stored(path, failure);
        return;
    }
    bool stored = progress_.Begin(path) > 0;  // stored by a loader that ended before the deletion
    if (!stored) {
        // The recorder is attached just for this store and detached afterwards, so that later
        // stores do not record progress against this file.
        store_.Track(Progress_Recorder());
        stored = store_.Store_Block(block, current, 0);
        store_.Track({});
    }
    if (!stored) {
        bool connection_logged = false;
        Log_Not_Stored(block, path, connection_logged);
    } else if (Delete_Stored(path, failure)) {
        // Finish waits until the file is gone; until then the recorded progress still tells Begin
        // that the block is stored.
        progress_.Finish();
    }
}

// An empty function means that no progress is recorded for the file.
MinuteStore::Progress LoaderScans::Progress_Recorder() {
    if (!progress_.Tracking())
        return {};
    return [this](std::size_t blocks_done) { return progress_.Record(blocks_done); };
}

void LoaderScans::ScanHandoff() {
    for (const std::string& name : Begin_Scan(".TI2"))
        Handle_Handoff(context_.InputFolder() + name);
}

// The block's index travels through the store as its id, so an outcome that arrives later still
// finds its entry in states. Blocks before first were marked stored by the caller and are not
// visited.
void LoaderScans::Store_Handoff_Blocks(TI2_Reader& blocks, bool current, std::size_t first,
                                       std::vector<int>& states, const std::string& path) {
    bool connection_logged = false;
    const MinuteStore::Outcome done = [&](std::size_t id, bool stored) {
        states[id] = stored ? kStored : store_.Failure_Lasts() ? kNeverStored : kNotStored;
        // A stored block can be released at once; one that failed is needed for the log line here
        // and again for the retry or set-aside file.
        if (stored)
            blocks.Release(id);
        else
            Log_Not_Stored(blocks.Item(id).block, path, connection_logged);
    };
    for (std::size_t i = first; i < blocks.Size(); ++i) {
        const TI2_Item& item = blocks.Item(i);
        // Only files above the size limit are batched with Append. A block refused twice falls
        // through to Store_Block, as the blocks of a small file do from the start.
        if (!current) {
            if (store_.Append(item.block, item.warnings, i, done))
                continue;
            // A new meter or tag: its table is made ready so that the block still goes in with
            // the file's progress.
            store_.Prepare(item.block);
            if (store_.Append(item.block, item.warnings, i, done))
                continue;
        }
        // Append is given the warnings together with the block, so they are logged here only for
        // blocks stored directly.
        for (const std::string& warning : item.warnings)
            context_.log.Log(warning);
        done(i, store_.Store_Block(item.block, current, i));
    }
    // Outcomes of blocks still waiting in the batch arrive during Flush; without it they would
    // stay kUnsettled and be counted as not stored.
    store_.Flush(done);
}

void LoaderScans::Handle_Handoff(const std::string& path) {
    const bool current = File_Size(path) <= kCurrentFileBytes;
    std::optional<std::string> bytes;
    try {
        bytes = Read_Input_Bytes(path);
    } catch (const FileFormatError& error) {
        Set_Aside(path, error.what());
        return;
    }
    if (!bytes)
        return;
    TI2_Layout layout = Locate_Ti2_Blocks(*bytes);
    const std::string delete_failure = "Ошибка удаления " + layout.last_block_name;
    // This check comes before the unreadable part is handled, so a file whose deletion failed does
    // not have its rest set aside again.
    if (undeleted_.Contains(path)) {
        Delete_Stored(path, delete_failure);
        return;
    }
    const std::string name = std::filesystem::path(path).filename().string();
    std::optional<std::string> unreadable_note;
    if (layout.unreadable) {
        if (layout.blocks.empty()) {
            if (layout.bad_count_warning)
                context_.log.Log(*layout.bad_count_warning);
            Set_Aside(path, layout.unreadable->reason);
            return;
        }
        // The whole blocks are stored; the rest is kept before the file can go.
        const std::optional<std::string> target = Set_Aside_Bytes(
            context_.InputFolder(), name, std::string_view(*bytes).substr(layout.unreadable->offset));
        if (!target) {
            context_.log.Log("Файл " + path + " не прочитан до конца (" + layout.unreadable->reason +
                             ") и его остаток не перенесён в " + std::string(kBadFolder));
            // Nothing has been stored at this point, so the whole file simply waits for another
            // scan.
            return;
        }
        unreadable_note = "Файл " + path + " не прочитан до конца (" + layout.unreadable->reason +
                          "), остаток перенесён в " + *target;
    }
    // The recorded count is capped by the blocks present, which keeps the fill of states within
    // its range: a record of 7 for a file of 5 gives 5, and no block is stored again.
    const std::size_t first = std::min(progress_.Begin(path), layout.blocks.size());
    // The spans are moved out here, so layout.blocks must not be used below; the layout's name and
    // count warning still are.
    TI2_Reader blocks(*bytes, std::move(layout.blocks), Quotes());
    std::vector<int> states(blocks.Size(), kUnsettled);
    std::fill(states.begin(), states.begin() + static_cast<std::ptrdiff_t>(first), kStored);
    // A retry file's blocks had their second chance: what fails for good now is set aside.
    const bool retry_file = name.rfind("ti2t", 0) == 0;
    enum class Left { All, Again, Never };
    // With the states stored, not stored, never stored, a retry file gives blocks 1 and 2 for All,
    // block 1 for Again and block 2 for Never. For other files Never is empty and Again equals
    // All, so each failed block gets one retry file first. Unsettled blocks count as not stored.
    const auto not_stored = [&](Left which) {
        std::vector<TI_Block> left;
        for (std::size_t i = 0; i < states.size(); ++i) {
            const bool never = states[i] == kNeverStored && retry_file;
            if (states[i] != kStored && (which == Left::All || (which == Left::Never) == never))
                left.push_back(blocks.Item(i).block);
        }
        return left;
    };
    const std::string retry_failure = "Ошибка создания файла с ошибочной инф о ТИ " + layout.last_block_name;
    store_.Track(Progress_Recorder());
    try {
        Store_Handoff_Blocks(blocks, current, first, states, path);
    } catch (...) {
        // The blocks not yet stored move to a retry file, so the file is not stored twice when the
        // next cycle reads it again.
        store_.Abandon();
        store_.Track({});
        // Here even blocks that can never be stored go to the retry file. If none are left,
        // Write_Retry succeeds without writing and the file is just deleted.
        if (Write_Retry(not_stored(Left::All)) && Delete_Stored(path, delete_failure))
            progress_.Finish();
        else if (context_.db.IsOpen())
            context_.log.Log(retry_failure);
        throw;
    }
    store_.Track({});
    if (layout.bad_count_warning)
        context_.log.Log(*layout.bad_count_warning);
    if (unreadable_note)
        context_.log.Log(*unreadable_note);
    const std::vector<TI_Block> never = not_stored(Left::Never);
    if (!never.empty()) {
        const std::optional<std::string> target =
            Set_Aside_Bytes(context_.InputFolder(), name, Retry_File_Bytes(never));
        // Without a copy of these blocks the source file has to stay, so neither the retry file
        // nor the deletion is attempted.
        if (!target)
            return;
        context_.log.Log("Блоки файла " + path + " (" + std::to_string(never.size()) +
                         ") не записываются и повторно, перенесены в " + *target);
    }
    // The blocks not stored must be safe in a retry file before their file goes; when it cannot be
    // written the file stays and is read again.
    if (!Write_Retry(not_stored(Left::Again))) {
        context_.log.Log(retry_failure);
        return;
    }
    if (Delete_Stored(path, delete_failure))
        progress_.Finish();
}

bool LoaderScans::Write_Retry(const std::vector<TI_Block>& blocks) {
    // Nothing to write counts as success, which lets the callers go straight on to the deletion.
    if (blocks.empty())
        return true;
    return Write_Retry_File(context_.InputFolder(), blocks, LocalNow(context_.clock), random_);
}

}  // namespace dbfeeder
