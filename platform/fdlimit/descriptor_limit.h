#pragma once
// How many descriptors the process may hold. A program starts with the soft limit it inherits,
// often 1024 under a service manager, while the hard limit allows far more; a server that keeps
// connections, logs and files open takes the whole hard limit at start so that a burst of clients
// cannot leave it without descriptors for its own files.

#include <sys/resource.h>

namespace platform {

struct DescriptorLimit {
    rlim_t soft = 0;
    rlim_t hard = 0;
};

// Raises the soft limit to the hard one; the limits in force afterwards (unchanged when the
// system refused).
DescriptorLimit RaiseDescriptorLimit();

}  // namespace platform
