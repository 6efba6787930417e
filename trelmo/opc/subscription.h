#pragma once
// What a group's update ticks look at: its active, readable items in list order and the root's
// watch over their nodes, made anew at the first tick after the item list or an active flag changed.
// Each tick fills the arrays of the data callback with the values not yet sent; the arrays keep
// their memory from tick to tick.

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/com/filetime.h"
#include "platform/com/opc_types.h"
#include "platform/com/variant.h"
#include "trelmo/opc/node_watch.h"
#include "trelmo/opc/opc_item.h"
#include "trelmo/opc/opc_root.h"

namespace trelmo {

// The arrays an update hands to OnDataChange; the values are owned until Clear.
struct UpdateArrays {
    UpdateArrays() = default;
    UpdateArrays(const UpdateArrays&) = delete;
    UpdateArrays& operator=(const UpdateArrays&) = delete;
    ~UpdateArrays() { Clear(); }

    void Clear();
    bool Empty() const { return clients.empty(); }
    platform::DWORD Count() const { return static_cast<platform::DWORD>(clients.size()); }
    // S_OK when every quality is good, else S_FALSE.
    platform::HRESULT MasterQuality() const;

    std::vector<platform::OPCHANDLE> clients;
    std::vector<platform::VARIANT> values;
    std::vector<platform::WORD> qualities;
    std::vector<platform::FILETIME> times;
    std::vector<platform::HRESULT> errors;
};

class Subscription final : private NodeReader {
  public:
    // The item list or an item's active flag changed.
    void Invalidate() { stale_.store(true, std::memory_order_release); }

    // Inside a pass over `items`, on the group's timer: refreshes the watched nodes and fills the
    // arrays, in list order, with the items whose node's stamp is not the one they were last sent
    // with (after a change of the list, every item not yet sent with its node's stamp).
    UpdateArrays& Changed(sOPC& root, const std::vector<std::unique_ptr<sOPCItem>>& items);

  private:
    // A changed node as the refresh left it; numbers stay out of VARIANTs until the arrays.
    struct Taken {
        std::size_t position = 0;
        double number = 0;      // a VT_R8 value
        std::size_t other = 0;  // else the value's index in others_
        double LastUpdate = 0;
        platform::WORD quality = 0;
        bool is_number = false;
    };
    void Take(std::size_t position, sOPCNodeValue& node) override;

    std::atomic<bool> stale_{true};
    std::vector<sOPCItem*> watched_;
    std::unique_ptr<NodeWatch> watch_;
    std::vector<std::size_t> positions_;
    std::vector<Taken> taken_;
    std::vector<platform::Variant> others_;
    platform::LocalToUtc to_utc_;
    UpdateArrays arrays_;
};

}  // namespace trelmo
