#pragma once
// A class's name without its namespaces ("RFrameWork" for Lumenkit::RFrameWork).
#include <string>
#include <typeinfo>

namespace Lumenkit {

std::string ShortTypeName(const std::type_info& type);

}  // namespace Lumenkit
