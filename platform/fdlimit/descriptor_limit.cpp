/*
 * Lifts the soft open-file limit to the hard one and reports the resulting pair, or zeros when the
 * limits cannot be read.
 */
#include "platform/fdlimit/descriptor_limit.h"

namespace platform {

DescriptorLimit RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return {};
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised{limit.rlim_max, limit.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return {limit.rlim_cur, limit.rlim_max};
}

}  // namespace platform
