#pragma once
// Encoded forms of texts of the tables that seldom change (catalogue names and comments, meter
// names), kept by a server thread from page to page. Encoding them is most of the work of a row;
// comparing the text with the one encoded last is not.

#include <cstddef>
#include <deque>
#include <string>

namespace trelmo {

class EncodedTexts {
  public:
    using Encoder = std::string (*)(const std::string& utf8);

    // The encoded form of `utf8`, the text at `slot`; encoded anew only when the text there changed.
    const std::string& Of(std::size_t slot, const std::string& utf8, Encoder encode) {
        if (slot >= entries_.size())
            entries_.resize(slot + 1);
        Entry& entry = entries_[slot];
        if (!entry.filled || entry.utf8 != utf8)
            entry = Entry{true, utf8, encode(utf8)};
        return entry.encoded;
    }

  private:
    struct Entry {
        bool filled = false;
        std::string utf8;
        std::string encoded;
    };
    std::deque<Entry> entries_;  // growing keeps the texts handed out in place
};

}  // namespace trelmo
