/*
 * Supplies the string handling behind IEnumString: each element goes out as its own task allocator
 * copy.
 */
#include "platform/com/string_enumerator.h"

#include <memory>
#include <utility>

#include "platform/com/bstr.h"
#include "platform/com/task_allocator.h"

namespace platform {

bool StringEnumeratorTraits::CopyOut(const std::u16string& text, LPOLESTR& out) {
    out = CoTaskStrDup(text);
    // False means the copy could not be allocated; out is then null, so ReleaseOut may still be
    // called on it.
    return out != nullptr;
}

void StringEnumeratorTraits::ReleaseOut(LPOLESTR& out) {
    CoTaskMemFree(out);
    out = nullptr;
}

ComPtr<IEnumString> MakeStringEnumerator(std::vector<std::u16string> strings) {
    return MakeComObject<StringEnumerator>(
        std::make_shared<const StringEnumerator::List>(std::move(strings)));
}

}  // namespace platform
