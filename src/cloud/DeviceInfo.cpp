/*
 * Builds the device description from uname, which reports failure with a nonzero result.
 */
#include "cloud/DeviceInfo.h"

#include <sys/utsname.h>

namespace Cloud {

std::string OperatingSystemDescription() {
    utsname info{};
    if (uname(&info) != 0) return "unknown";
    return std::string(info.sysname) + " " + info.release + " " + info.machine;
}

}  // namespace Cloud
