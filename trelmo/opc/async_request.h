#pragma once
// sOPCAsyncIO2: one asynchronous request of a group (read, write, refresh) waiting in the group's
// queue, or the update tick of a subscription. The group timer carries it out and makes its
// callback; the result arrays live only while it is processed.

#include <cstdint>
#include <vector>

#include "platform/com/opc_types.h"
#include "platform/com/variant.h"
#include "trelmo/opc/opc_item.h"
#include "trelmo/opc/server_handles.h"

namespace trelmo {

class sOPCGroup;

enum class sOPCMode { omRead, omWrite, omRefresh, omTimerRefresh };

class sOPCAsyncIO2 {
  public:
    // A read or write gets its handles (and values) copied in after creation.
    sOPCAsyncIO2(sOPCGroup& group, sOPCMode mode, platform::DWORD transaction,
                 platform::OPCDATASOURCE source);

    // Nothing when cancelled; otherwise the mode's work, with a callback only when `enable`.
    void ProcessRequest(bool enable);

    platform::DWORD CancelID() const { return pdwCancelID.get(); }

    std::vector<platform::OPCHANDLE> hServer;
    std::vector<platform::Variant> ItemValues;
    // Set by Cancel2 and read by the timer only under the group's queue lock.
    bool FCancelFlag = false;

  private:
    void Read(bool enable);
    void Write(bool enable);
    void Refresh(bool enable);
    void Update(bool enable);
    // Inside a pass over the group's items: the active readable items, read from the device first
    // when that is the source.
    std::vector<sOPCItem*> Select_Active();

    sOPCGroup& OPCGroup;
    const sOPCMode OPCMode;
    const platform::DWORD dwTransactionID;
    const platform::OPCDATASOURCE DataSource;
    const ServerHandle pdwCancelID;
};

}  // namespace trelmo
