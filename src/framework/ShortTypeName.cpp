/*
 * Demangles a type's name with the C++ ABI helper and cuts off its namespaces; if demangling
 * fails, the raw type_info name goes through the same cut.
 */
#include "framework/ShortTypeName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace Lumenkit {

std::string ShortTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                    std::free);
    std::string name = status == 0 && readable ? std::string(readable.get()) : std::string(type.name());
    // Namespaces end at the last "::" before any template arguments.
    auto arguments = name.find('<');
    // Searching backwards from the "<" keeps scopes inside the arguments out of it:
    // A::Box<std::string> gives Box<std::string>.
    auto scope = name.rfind("::", arguments);
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

}  // namespace Lumenkit
