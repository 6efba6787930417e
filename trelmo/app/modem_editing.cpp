/*
 * Keeps the used records contiguous, from index 1 to Kol_Modems.
 */
#include "trelmo/app/modem_editing.h"

namespace trelmo {

int32_t Append_Modem(ModemList& list) {
    if (list.Kol_Modems >= kMaxModems)
        return 0;
    return ++list.Kol_Modems;
}

void Delete_Modem(ModemList& list, int32_t nomer) {
    if (nomer < 1 || nomer > list.Kol_Modems)
        return;
    // With five modems, deleting 2 copies record 5 into slot 2.
    list.Modems.at(static_cast<std::size_t>(nomer)) =
        list.Modems.at(static_cast<std::size_t>(list.Kol_Modems));
    --list.Kol_Modems;
}

}  // namespace trelmo
