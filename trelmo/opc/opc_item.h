#pragma once
// sOPCItem: one node of the address space as a client's group sees it, with the client's handle,
// access path, requested type and active flag. Owned by its group; the group's busy-flag rule keeps
// it alive during a pass. The setters of single fields run without the group lock, so those fields
// are atomic.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/com/opc_types.h"
#include "platform/com/variant.h"
#include "trelmo/opc/opc_node.h"
#include "trelmo/opc/opc_root.h"
#include "trelmo/opc/server_handles.h"

namespace trelmo {

// A value as an item hands it out, taken from the node in one step.
struct ItemValue {
    platform::Variant value;
    platform::WORD quality = 0;
    double LastUpdate = 0;  // the node's, local OLE date
};

class sOPCItem {
  public:
    // Create: counts itself on the node; quality from the node, inactive, handles and type 0.
    sOPCItem(sOPC& root, sOPCNode& node);
    // Destroy: uncounts itself.
    ~sOPCItem();
    sOPCItem(const sOPCItem&) = delete;
    sOPCItem& operator=(const sOPCItem&) = delete;

    // Copy: the same node, access path, active flag, client handle, requested type and quality.
    void Copy(sOPCItem& dest) const;

    // Serves a read: a node never read before is read from the device whatever the source. A cache
    // read takes the node's quality when the item is active, else 28; a device read runs the read
    // handler and takes the node's quality.
    ItemValue Read(platform::OPCDATASOURCE DataSource);
    // The write handler, then the node's quality.
    void Write(const platform::VARIANT& value);
    // Fills a zeroed state: everything when the source is device or the item active, else only the
    // client handle and quality 28. False (state zeroed again) when memory fails.
    bool GetOPCItemState(platform::OPCDATASOURCE DataSource, platform::OPCITEMSTATE& state);
    // Fills zeroed attributes with copies; false (attributes zeroed again) when memory fails.
    bool GetOPCItemAttributes(platform::OPCITEMATTRIBUTES& attributes) const;

    bool ReadAble() const { return (FOPCNode.dwAccessRights & platform::OPC_READABLE) != 0; }
    bool WriteAble() const { return (FOPCNode.dwAccessRights & platform::OPC_WRITEABLE) != 0; }
    bool SetRequestedDataType(platform::VARTYPE type);

    platform::OPCHANDLE ServerHandle() const { return handle_.get(); }
    sOPCNode& Node() const { return FOPCNode; }

    // What an update tick reaches of the item comes first, side by side.
    // Touched only by the group timer's passes.
    double FCallBackTime = 0;
    std::atomic<platform::WORD> FQuality;
    std::atomic<platform::OPCHANDLE> hClient{0};
    sOPCNode& FOPCNode;
    std::string stAccessPath;
    std::atomic<bool> bActive{false};
    std::atomic<platform::VARTYPE> vtRequestedDataType{platform::VT_EMPTY};

    // The item's half of a device read whose handler ran for many nodes at once (sOPC::ItemsRead):
    // the node's value as it is now, its quality taken as the item's.
    ItemValue After_Device_Read();

  private:
    sOPC& root_;
    trelmo::ServerHandle handle_;
};

}  // namespace trelmo
