#pragma once
// A backend core in memory for one fuzz input, with a fixed clock.
#include <cstdint>
#include <memory>

#include "FuzzCheck.h"
#include "core/BackendCore.h"

inline std::unique_ptr<Core::BackendCore> OpenFuzzCore() {
    Core::CoreOptions options;
    options.passwordCost = Core::PasswordCost::Minimum();
    options.now = [] { return int64_t{1700000000}; };
    auto opened = Core::BackendCore::Open(std::move(options));
    FUZZ_CHECK(opened.Ok());
    return std::move(opened.value);
}
