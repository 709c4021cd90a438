/*
 * Raises the soft limit on open files, never lowering it, and reports what then applies, or 0 when
 * the limit can't be read.
 */
#include "load/DescriptorLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace Load {

size_t RaiseDescriptorLimit(size_t wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        // With a soft limit of 1024, a hard limit of 4096 and 10000 wanted, this gives 4096.
        const rlim_t raised = limit.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(wanted, limit.rlim_max);
        if (raised > limit.rlim_cur) {
            rlimit next = limit;
            next.rlim_cur = raised;
            if (setrlimit(RLIMIT_NOFILE, &next) == 0) limit = next;
        }
    }
    // An unlimited soft limit is reported as the wanted number.
    return limit.rlim_cur == RLIM_INFINITY ? wanted : static_cast<size_t>(limit.rlim_cur);
}

}  // namespace Load
