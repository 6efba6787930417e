#pragma once
// IEnumString over a list of strings (browse results, group names, access paths), with the
// behaviour of list_enumerator.h. Each string handed out is a task allocator copy.

#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/enumerators.h"
#include "platform/com/list_enumerator.h"

namespace platform {

struct StringEnumeratorTraits {
    using Out = LPOLESTR;
    static bool CopyOut(const std::u16string& text, LPOLESTR& out);
    static void ReleaseOut(LPOLESTR& out);
};

using StringEnumerator = ListEnumerator<IEnumString, std::u16string, StringEnumeratorTraits>;

// Throws std::bad_alloc when the enumerator cannot be made.
ComPtr<IEnumString> MakeStringEnumerator(std::vector<std::u16string> strings);

}  // namespace platform
