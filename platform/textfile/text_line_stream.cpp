#include "platform/textfile/text_line_stream.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/textfile/text_lines.h"

namespace platform {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void HandOut(std::string_view bytes, const std::function<void(const std::string&)>& each) {
    for (TextLines lines(bytes); !lines.AtEnd();)
        each(lines.Next());
}

}  // namespace

bool StreamTextLines(const std::string& path, const std::function<void(const std::string& line)>& each) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
    if (!file)
        return false;
    // Bytes of the line still open at the end of the last block; a CR before its LF may be among them.
    std::string pending;
    char block[65536];
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, file.get());
        if (n == 0) {
            if (std::ferror(file.get())) {
                if (errno != EINTR)
                    return false;
                std::clearerr(file.get());
                continue;
            }
            HandOut(pending, each);  // the last line, when it has no line end
            return true;
        }
        pending.append(block, n);
        const std::size_t last_end = pending.rfind('\n');
        if (last_end == std::string::npos)
            continue;
        HandOut(std::string_view(pending).substr(0, last_end + 1), each);
        pending.erase(0, last_end + 1);
    }
}

}  // namespace platform
