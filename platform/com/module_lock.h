#pragma once
// The process-wide count of live objects and server locks (IClassFactory::LockServer). A server
// started for its clients ends when it drops to zero.

#include "platform/com/com_types.h"

namespace platform {

void LockModule();
void UnlockModule();
ULONG ModuleLockCount();

}  // namespace platform
