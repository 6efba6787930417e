/*
 * Remembers in a database row how many blocks of a value file are stored, so that loading can
 * resume. Begin matches the row to the file by name, size and modification time and decides
 * whether the file is tracked; Record and Finish act on the name and flag it leaves behind. Begin
 * must therefore come first for each file.
 */
#include "dbfeeder/loader/file_progress.h"

#include <filesystem>

#include "dbfeeder/loader/table_cache.h"
#include "platform/files/file_identity.h"

namespace dbfeeder {
namespace {

// Lower case and unquoted, so that plain SQL reaches it on every server.
const char kTable[] = "dbfeeder_progress";

}  // namespace

bool FileProgress::Ensure_Table() {
    if (tables_.Exists(kTable))
        return true;
    return context_.db.Exec(
        std::string("CREATE TABLE ") + kTable +
        " (file_name varchar(255), file_size bigint, file_mtime bigint, blocks_done integer)");
}

std::size_t FileProgress::Begin(const std::string& path) {
    // Cleared first, so that each early return below leaves the new file untracked instead of
    // inheriting the state of the previous one.
    tracking_ = false;
    name_ = std::filesystem::path(path).filename().string();
    const std::optional<platform::FileIdentity> file =
        context_.db.IsOpen() ? platform::Identify_File(path) : std::nullopt;
    if (!file || !Ensure_Table())
        return 0;
    const long long size = file->size;
    const long long mtime = file->mtime_ns;
    std::vector<SqlRow> rows;
    if (!context_.db.Exec(
            std::string("SELECT file_size, file_mtime, blocks_done FROM ") + kTable + " WHERE file_name = ?",
            {name_}, &rows))
        return 0;
    // Servers may hand a bigint back as integer, floating or text. Anything else, such as NULL,
    // becomes -1, which as a block count is raised to 0 below.
    const auto number = [](const SqlValue& value) -> long long {
        if (const auto* i = std::get_if<long long>(&value))
            return *i;
        if (const auto* d = std::get_if<double>(&value))
            return static_cast<long long>(*d);
        if (const auto* s = std::get_if<std::string>(&value))
            return std::stoll(*s);
        return -1;
    };
    // Exactly one row has to match. Duplicates or a differing size or time lead to the delete
    // below, which clears every row of that name before a fresh one starts at 0.
    if (rows.size() == 1 && number(rows[0].at(0)) == size && number(rows[0].at(1)) == mtime) {
        tracking_ = true;
        return static_cast<std::size_t>(std::max(0LL, number(rows[0].at(2))));
    }
    // A row left by an earlier file of the same name (deleted before its row was).
    if (!rows.empty() &&
        !context_.db.Exec(std::string("DELETE FROM ") + kTable + " WHERE file_name = ?", {name_}))
        return 0;
    tracking_ = context_.db.Exec(std::string("INSERT INTO ") + kTable +
                                     " (file_name, file_size, file_mtime, blocks_done) VALUES (?, ?, ?, 0)",
                                 {name_, size, mtime});
    return 0;
}

bool FileProgress::Record(std::size_t blocks_done) {
    // An untracked file reports success, so a caller that checks the result does not give up its
    // transaction for lack of a progress row.
    if (!tracking_)
        return true;
    return context_.db.Exec(std::string("UPDATE ") + kTable + " SET blocks_done = ? WHERE file_name = ?",
                            {static_cast<long long>(blocks_done), name_});
}

void FileProgress::Finish() {
    // A row left behind is harmless: the next file of that name differs in size or time.
    if (tracking_)
        context_.db.Exec(std::string("DELETE FROM ") + kTable + " WHERE file_name = ?", {name_});
    tracking_ = false;
}

}  // namespace dbfeeder
