#pragma once
#include <cstddef>

namespace Load {

// Raises this process's open-file limit toward `wanted`, as far as the hard limit allows;
// returns the limit now in force.
size_t RaiseDescriptorLimit(size_t wanted);

}  // namespace Load
