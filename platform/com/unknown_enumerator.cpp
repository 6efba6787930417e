/*
 * Supplies the object handling behind IEnumUnknown, where handing out an element means handing out
 * a reference.
 */
#include "platform/com/unknown_enumerator.h"

#include <memory>
#include <utility>

namespace platform {

bool UnknownEnumeratorTraits::CopyOut(const ComPtr<IUnknown>& object, IUnknown*& out) {
    // Nothing is allocated here, so unlike a string copy this step has no failure to report.
    object.CopyTo(&out);
    return true;
}

void UnknownEnumeratorTraits::ReleaseOut(IUnknown*& out) {
    if (out != nullptr)
        out->Release();
    out = nullptr;
}

ComPtr<IEnumUnknown> MakeUnknownEnumerator(std::vector<ComPtr<IUnknown>> objects) {
    return MakeComObject<UnknownEnumerator>(
        std::make_shared<const UnknownEnumerator::List>(std::move(objects)));
}

}  // namespace platform
