/*
 * Joins the four families of remotable interfaces into one list on first use and searches it by
 * IID.
 */
#include "platform/com/remote/interface_table.h"

#include <vector>

namespace platform {

const RemotableInterface* FindRemotable(REFIID iid) {
    // Built once, even when threads race here, and const afterwards, so entry pointers handed out
    // stay valid.
    static const std::vector<RemotableInterface> all = [] {
        std::vector<RemotableInterface> list;
        for (const auto family :
             {OpcServerRemotables(), OpcGroupRemotables(), SinkRemotables(), StandardRemotables()})
            list.insert(list.end(), family.begin(), family.end());
        return list;
    }();
    for (const RemotableInterface& entry : all)
        if (entry.iid == iid)
            return &entry;
    return nullptr;
}

bool IsRemotable(REFIID iid) {
    // IID_IUnknown passes without needing a table entry.
    return iid == IID_IUnknown || FindRemotable(iid) != nullptr;
}

}  // namespace platform
