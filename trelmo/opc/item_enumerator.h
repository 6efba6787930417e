#pragma once
// sOPCItemEnumerator: IEnumOPCItemAttributes over the live item list of a group (not a copy), which
// it keeps alive while it exists. It walks the list under the group's busy-flag rule.

#include <mutex>

#include "platform/com/com_object.h"
#include "platform/com/opc_group_interfaces.h"

namespace trelmo {

class sOPCGroup;

class sOPCItemEnumerator final : public platform::ComObject<platform::IEnumOPCItemAttributes> {
  public:
    explicit sOPCItemEnumerator(platform::ComPtr<sOPCGroup> group);

    // pceltFetched is required; celt 0 answers 1781. Hands out an array of celt zeroed records, the
    // first ones filled, also when nothing is left (S_FALSE).
    platform::HRESULT Next(platform::ULONG celt, platform::OPCITEMATTRIBUTES** ppItemArray,
                           platform::ULONG* pceltFetched) override;
    platform::HRESULT Skip(platform::ULONG celt) override;
    platform::HRESULT Reset() override;
    platform::HRESULT Clone(platform::IEnumOPCItemAttributes** ppEnumItemAttributes) override;

  private:
    const platform::ComPtr<sOPCGroup> group_;
    std::mutex mutex_;
    std::size_t nextIndex = 0;  // guarded by mutex_
};

}  // namespace trelmo
