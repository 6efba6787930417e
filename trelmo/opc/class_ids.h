#pragma once
// The program's own identifiers: the server object's class (also its AppID), the group's class and
// the group's own interface IOPCGroup, which has no methods of its own.

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace trelmo {

inline constexpr platform::CLSID CLSID_OPCDataAccess20{
    0x6E1F7A2C, 0x3B4D, 0x4C8E, {0x9A, 0x51, 0x2D, 0x7C, 0x0E, 0x43, 0xB1, 0x96}};
inline constexpr platform::CLSID CLSID_OPCGroup{
    0x6E1F7A2D, 0x3B4D, 0x4C8E, {0x9A, 0x51, 0x2D, 0x7C, 0x0E, 0x43, 0xB1, 0x96}};
inline constexpr platform::IID IID_IOPCGroup{
    0x6E1F7A2E, 0x3B4D, 0x4C8E, {0x9A, 0x51, 0x2D, 0x7C, 0x0E, 0x43, 0xB1, 0x96}};

struct IOPCGroup : platform::IUnknown {
    static constexpr const platform::IID& iid = IID_IOPCGroup;

  protected:
    ~IOPCGroup() = default;
};

}  // namespace trelmo
