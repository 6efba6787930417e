/*
 * Gathers meter slots into one group per telephone number by a linear search over the groups found
 * so far, keeping first-appearance order.
 */
#include "trelmo/meter/telephone_list.h"

#include <algorithm>

namespace trelmo {

std::vector<TGroupTelefons> Make_Telef_List(const std::vector<TNomerTelefona>& NomerTelefona_Thread,
                                            int32_t Kol_Devices_In_Thread) {
    std::vector<TGroupTelefons> groups(1);
    for (int32_t i = 1; i <= Kol_Devices_In_Thread; ++i) {
        const TNomerTelefona& phone = NomerTelefona_Thread.at(static_cast<std::size_t>(i));
        // The search skips slot 0, so the placeholder group can never take a meter.
        auto group = std::find_if(groups.begin() + 1, groups.end(), [&](const TGroupTelefons& g) {
            return g.NomerTelefona == phone.NomerTelefona;
        });
        if (group == groups.end()) {
            TGroupTelefons added;
            added.NomerTelefona = phone.NomerTelefona;
            added.Strokainicializacii = phone.Strokainicializacii;
            added.arr.push_back(0);
            groups.push_back(std::move(added));
            // push_back may reallocate the vector and leave old iterators dangling, so the new
            // group is located afresh.
            group = groups.end() - 1;
        }
        group->arr.push_back(i);
        ++group->Kol_dev_on_telefon;
    }
    return groups;
}

}  // namespace trelmo
