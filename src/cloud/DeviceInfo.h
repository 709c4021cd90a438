#pragma once
// What the analytics events say about the device.
#include <string>

namespace Cloud {

// "Linux 6.1.0 x86_64": system name, release and machine; "unknown" when not available.
std::string OperatingSystemDescription();

}  // namespace Cloud
