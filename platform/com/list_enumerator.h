#pragma once
// The enumerator behaviour shared by every list the server hands out, over a list that does not
// change while enumerators walk it (clones share it):
//
// - Next (celt, rgelt, pceltFetched): pceltFetched is required (E_INVALIDARG without it) and set
//   to 0 first; celt 0 answers RPC_X_ENUM_VALUE_OUT_OF_RANGE; at or past the end S_FALSE;
//   otherwise up to celt elements are handed out from the position, which advances, and the result
//   is S_OK when celt were handed out, else S_FALSE. When an element cannot be handed out
//   (E_OUTOFMEMORY) none is and the position stays.
// - Skip (celt): past the end moves to the end with S_FALSE, otherwise S_OK.
// - Reset: back to the start.
// - Clone: a new enumerator over the same elements, positioned at the start.
//
// Traits names the element handed out (`Out`) and how: `bool CopyOut(const Element&, Out&)`
// (false when memory fails) and `void ReleaseOut(Out&)` (undoes a copy on failure).

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/com/com_object.h"

namespace platform {

template <class Interface, class Element, class Traits>
class ListEnumerator : public ComObject<Interface> {
  public:
    using Out = typename Traits::Out;
    using List = std::vector<Element>;

    explicit ListEnumerator(std::shared_ptr<const List> list) : list_(std::move(list)) {}

    HRESULT Next(ULONG celt, Out* rgelt, ULONG* pceltFetched) override {
        if (pceltFetched == nullptr)
            return E_INVALIDARG;
        *pceltFetched = 0;
        if (celt == 0)
            return RPC_X_ENUM_VALUE_OUT_OF_RANGE;
        if (rgelt == nullptr)
            return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        if (next_ >= list_->size())
            return S_FALSE;
        const size_t count = std::min<size_t>(celt, list_->size() - next_);
        for (size_t i = 0; i < count; ++i) {
            if (!Traits::CopyOut((*list_)[next_ + i], rgelt[i])) {
                while (i > 0)
                    Traits::ReleaseOut(rgelt[--i]);
                return E_OUTOFMEMORY;
            }
        }
        next_ += count;
        *pceltFetched = static_cast<ULONG>(count);
        return count == celt ? S_OK : S_FALSE;
    }

    HRESULT Skip(ULONG celt) override {
        std::lock_guard lock(mutex_);
        if (celt > list_->size() - std::min(next_, list_->size())) {
            next_ = list_->size();
            return S_FALSE;
        }
        next_ += celt;
        return S_OK;
    }

    HRESULT Reset() override {
        std::lock_guard lock(mutex_);
        next_ = 0;
        return S_OK;
    }

    HRESULT Clone(Interface** ppenum) override {
        if (ppenum == nullptr)
            return E_POINTER;
        *ppenum = nullptr;
        return CreateComObject<ListEnumerator>(Interface::iid, reinterpret_cast<void**>(ppenum), list_);
    }

  private:
    const std::shared_ptr<const List> list_;
    std::mutex mutex_;
    size_t next_ = 0;  // guarded by mutex_
};

}  // namespace platform
