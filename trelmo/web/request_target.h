#pragma once
// The request target as the client sent it, split into the document path and the query.

#include <string>
#include <string_view>

namespace trelmo {

struct RequestTarget {
    std::string document;  // before "?", with every "%XX" turned into its byte
    std::string query;     // after "?", undecoded
};

RequestTarget Split_Target(std::string_view raw);

}  // namespace trelmo
