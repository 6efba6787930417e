#pragma once
// Encoded forms of texts of the tables that seldom change (catalogue names and comments, meter
// names), kept by a server thread from page to page. Encoding them is most of the work of a row;
// comparing the text with the one encoded last is not, and within one page, built while the
// tables are held still, each text is compared once however many rows show it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace trelmo {

class EncodedTexts {
  public:
    using Encoder = std::string (*)(const std::string& utf8);

    // Before each page: the texts may have changed since the last one.
    void New_Page() { ++page_; }

    // The encoded form of `utf8`, the text at `slot`; encoded anew only when the text there changed.
    const std::string& Of(std::size_t slot, const std::string& utf8, Encoder encode) {
        if (slot >= entries_.size())
            entries_.resize(slot + 1);
        Entry& entry = entries_[slot];
        if (entry.page == page_)
            return entry.encoded;
        if (entry.page == 0 || entry.utf8 != utf8) {
            entry.utf8 = utf8;
            entry.encoded = encode(utf8);
        }
        entry.page = page_;
        return entry.encoded;
    }

  private:
    struct Entry {
        uint64_t page = 0;  // the page it was last checked for; 0: never filled
        std::string utf8;
        std::string encoded;
    };
    std::deque<Entry> entries_;  // growing keeps the texts handed out in place
    uint64_t page_ = 1;
};

}  // namespace trelmo
