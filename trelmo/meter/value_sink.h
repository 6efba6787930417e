#pragma once
// Where a polling thread publishes its values. The program hands each publication to the main
// thread and waits for it (the value bridge); tests record them.

#include <cstdint>
#include <string>

namespace trelmo {

class TOpros_device;

class ValueSink {
  public:
    virtual ~ValueSink() = default;
    // One publication of the thread's current meter. Returns when the value is stored. The bridge
    // may read the thread's answer state and mark group-filled entries in it while the thread waits.
    virtual void Out_Value(TOpros_device& thread, int32_t Tekush_Nomer, int32_t GlobNomerPerem,
                           double ValueNew, const std::string& New_String_ValueInTh,
                           int32_t NomerOf_Tag_OPC_of_Param) = 0;
};

}  // namespace trelmo
