#pragma once
// The loader's file handlers and packings, run by the cycle and the timers over one connection.

#include <functional>
#include <string>
#include <vector>

#include "dbfeeder/core/loader_context.h"
#include "dbfeeder/core/scans.h"
#include "dbfeeder/loader/file_progress.h"
#include "dbfeeder/loader/input_files.h"
#include "dbfeeder/loader/minute_store.h"
#include "dbfeeder/loader/table_cache.h"
#include "dbfeeder/loader/ti2_reader.h"
#include "dbfeeder/loader/ti_file.h"

namespace dbfeeder {

// A file of this size or smaller holds current values: its blocks also refresh "TI".
inline constexpr std::int64_t kCurrentFileBytes = 42000;

class LoaderScans : public Scans {
  public:
    // `random` gives 0..8999 for the names of retry files.
    explicit LoaderScans(LoaderContext& context, std::function<int()> random = {});

    void ScanJournal() override;
    void ScanSingleBlocks() override;
    void ScanHandoff() override;
    void ScanAcknowledgements() override;
    void DailyPacking(int days_kept, bool delete_old) override;
    void ThirtyMinutePacking() override;

  private:
    // Starts a scan: clears the hold flag and what the last scan learnt; lists and shows the files.
    std::vector<std::string> Begin_Scan(std::string_view extension);
    TagQuotes Quotes() const;
    void Handle_Single_Block(const std::string& path);
    void Handle_Handoff(const std::string& path);
    void Store_Handoff_Blocks(TI2_Reader& blocks, bool current, std::size_t first, std::vector<int>& states,
                              const std::string& path);
    bool Write_Retry(const std::vector<TI_Block>& blocks);
    // Deletes a file whose content is stored, and its progress; logs `failure` and remembers the
    // file when it stays.
    bool Delete_Stored(const std::string& path, const std::string& failure);
    // Records the progress of the file last begun, when it is tracked.
    MinuteStore::Progress Progress_Recorder();
    // Moves a file that does not read (or, with `failed` "не выполнен", cannot be executed) into
    // "bad/" and says once what was wrong and where it went.
    void Set_Aside(const std::string& path, const std::string& reason,
                   const std::string& failed = "не прочитан");
    // A block that was not stored, with its file; once the connection is gone, only the first.
    void Log_Not_Stored(const TI_Block& block, const std::string& path, bool& connection_logged);
    void Handle_Journal(const std::string& path);
    void Handle_Acknowledgement(const std::string& path);

    LoaderContext& context_;
    std::function<int()> random_;
    TableCache tables_;
    MinuteStore store_;
    FileProgress progress_;
    UndeletedFiles undeleted_;
};

// The file's bytes; FileFormatError when it exists but cannot be read; empty when it is gone.
std::optional<std::string> Read_Input_Bytes(const std::string& path);
// The same as lines.
std::optional<std::vector<std::string>> Read_Input_File(const std::string& path);

}  // namespace dbfeeder
