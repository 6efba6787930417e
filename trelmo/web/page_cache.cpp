/*
 * Keeps finished pages for one version of the tables, ordered by last use with the oldest at the
 * front. Find moves a hit to the back; Keep adds at the back and drops from the front until both
 * bounds hold. One mutex guards pages, byte count and version.
 */
#include "trelmo/web/page_cache.h"

#include <algorithm>
#include <utility>

namespace trelmo {

// The caller holds mutex_, and the iterator is good only until pages_ changes.
std::vector<PageCache::Page>::iterator PageCache::Position(std::string_view document,
                                                           std::string_view query) {
    return std::find_if(pages_.begin(), pages_.end(),
                        [&](const Page& page) { return page.document == document && page.query == query; });
}

std::shared_ptr<const std::string> PageCache::Find(std::string_view document, std::string_view query,
                                                   uint64_t version) {
    const std::lock_guard hold(mutex_);
    if (version != version_)
        return nullptr;
    const auto found = Position(document, query);
    if (found == pages_.end())
        return nullptr;
    // Moves the hit to the end and keeps the order of the rest: of A, B, C a hit on A gives B, C,
    // A.
    std::rotate(found, found + 1, pages_.end());
    return pages_.back().body;
}

void PageCache::Keep(std::string_view document, std::string_view query, uint64_t version,
                     std::shared_ptr<const std::string> body) {
    const std::lock_guard hold(mutex_);
    // A page built before a change that another thread has already seen is stale.
    if (version < version_ || body->size() > kKeptPageBytes)
        return;
    if (version != version_) {
        pages_.clear();
        bytes_ = 0;
        version_ = version;
    }
    // Two threads may have built the same page at once: the first one kept stays.
    if (Position(document, query) != pages_.end())
        return;
    // Counted before the move below empties `body`.
    bytes_ += body->size();
    pages_.push_back(Page{std::string(document), std::string(query), std::move(body)});
    std::size_t dropped = 0;
    // The new page is never dropped, as it fits kKeptPageBytes by itself. A ninth small page drops
    // just the first.
    while (pages_.size() - dropped > kKeptPages || bytes_ > kKeptPageBytes)
        bytes_ -= pages_[dropped++].body->size();
    pages_.erase(pages_.begin(), pages_.begin() + static_cast<std::ptrdiff_t>(dropped));
}

}  // namespace trelmo
