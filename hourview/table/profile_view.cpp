/*
 * Takes a selected path through checks, reading, folding and table building, and keeps the result
 * as the current view. The table and its source change together, and only after the lines have
 * been read, so an ignored or unreadable file leaves both as they were. The reading flag turns
 * away a Select that arrives while another is still at work.
 */
#include "hourview/table/profile_view.h"

#include <filesystem>

#include "hourview/table/month_fold.h"
#include "hourview/table/month_table.h"
#include "platform/textfile/text_file.h"

namespace hourview {
namespace {

// Clears the reading flag on every way out.
class ReadingScope {
  public:
    explicit ReadingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;
    ~ReadingScope() { flag_ = false; }

  private:
    bool& flag_;
};

}  // namespace

ProfileView::ProfileView() : reader_(platform::ReadTextLines) {}

ProfileView::Outcome ProfileView::Select(const std::string& path, const std::string& captions) {
    if (reading_)
        return Outcome::Busy;
    // With an error code a missing or inaccessible path counts as no file instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        table_.ClearBody();
        source_.clear();
        return Outcome::Cleared;
    }
    if (path.find(".txt") == std::string::npos)
        return Outcome::Ignored;
    ReadingScope scope(reading_);
    const std::optional<std::vector<std::string>> lines = reader_(path);
    if (!lines)
        return Outcome::Unreadable;
    const MonthFold fold = FoldProfileLines(*lines);
    // A file without hour data keeps the previous label, which then also dates the rows of the new
    // table.
    if (fold.month_label)
        month_label_ = *fold.month_label;
    table_ = MakeMonthTable(fold, lines->empty() ? std::string() : lines->front(), captions, month_label_);
    source_ = path;
    return Outcome::Shown;
}

}  // namespace hourview
