#pragma once
// The generated pages last sent, kept while the tables stay as they were when each was built: a
// crowd asking for the same large page between two changes of the tables gets one page built,
// not one each. A few pages only, and a bounded number of bytes, whatever the queries.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace trelmo {

inline constexpr std::size_t kKeptPages = 8;
inline constexpr std::size_t kKeptPageBytes = 32 * 1024 * 1024;

// Safe for the server's threads at once.
class PageCache {
  public:
    // The page of `document` and `query` built at `version` of the tables; none when there is none.
    std::shared_ptr<const std::string> Find(std::string_view document, std::string_view query,
                                            uint64_t version);
    // Keeps `body`, built at `version`; pages of an older version are dropped, and so is the page
    // asked for least recently when the bounds are reached.
    void Keep(std::string_view document, std::string_view query, uint64_t version,
              std::shared_ptr<const std::string> body);

  private:
    struct Page {
        std::string document;
        std::string query;
        std::shared_ptr<const std::string> body;
    };
    std::vector<Page>::iterator Position(std::string_view document, std::string_view query);

    std::mutex mutex_;
    uint64_t version_ = 0;
    std::vector<Page> pages_;  // the page asked for last at the end
    std::size_t bytes_ = 0;
};

}  // namespace trelmo
