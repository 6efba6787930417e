#pragma once
// IEnumUnknown over a list of objects, with the behaviour of list_enumerator.h. Each object
// handed out carries a reference for the caller.

#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/enumerators.h"
#include "platform/com/list_enumerator.h"

namespace platform {

struct UnknownEnumeratorTraits {
    using Out = IUnknown*;
    static bool CopyOut(const ComPtr<IUnknown>& object, IUnknown*& out);
    static void ReleaseOut(IUnknown*& out);
};

using UnknownEnumerator = ListEnumerator<IEnumUnknown, ComPtr<IUnknown>, UnknownEnumeratorTraits>;

// Throws std::bad_alloc when the enumerator cannot be made.
ComPtr<IEnumUnknown> MakeUnknownEnumerator(std::vector<ComPtr<IUnknown>> objects);

}  // namespace platform
