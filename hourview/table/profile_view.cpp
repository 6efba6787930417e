#include "hourview/table/profile_view.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "hourview/table/month_fold.h"
#include "hourview/table/month_table.h"
#include "platform/textfile/text_line_stream.h"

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

// Blanks as the field rule skips them: control characters and the space.
bool IsBlank(const std::string& line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// One pass over a file's lines, folded as they come, so that no file is ever held whole.
struct FileFold {
    std::optional<std::string> header;
    MonthFold month;
    std::size_t profile_lines = 0;
    std::size_t skipped_lines = 0;

    void Take(const std::string& line) {
        if (!header)
            header = line;
        else if (month.Add(line))
            ++profile_lines;
        else if (!IsBlank(line) && line != *header)
            ++skipped_lines;
    }
};

}  // namespace

ProfileView::ProfileView() : reader_(platform::StreamTextLines) {}

ProfileView::Outcome ProfileView::Select(const std::string& path, const std::string& captions) {
    if (reading_)
        return Outcome::Busy;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        table_.ClearBody();
        source_.clear();
        skipped_lines_ = 0;
        return Outcome::Cleared;
    }
    if (path.find(".txt") == std::string::npos)
        return Outcome::Ignored;
    ReadingScope scope(reading_);
    FileFold file;
    if (!reader_(path, [&file](const std::string& line) { file.Take(line); }))
        return Outcome::Unreadable;
    if (const std::optional<std::string> label = file.month.MonthLabel())
        month_label_ = *label;
    table_ = MakeMonthTable(file.month, file.header.value_or(std::string()), captions, month_label_);
    source_ = path;
    skipped_lines_ = file.skipped_lines;
    return file.profile_lines > 0 ? Outcome::Shown : Outcome::Empty;
}

}  // namespace hourview
