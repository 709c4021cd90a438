#pragma once
// Where a program finds its shared data ("assets", "config"): in the tree `cmake --install`
// lays out (<prefix>/bin/PROGRAM beside <prefix>/share/mealvillage/NAME), else, for a program
// run from its build folder, in the checkout it was built from. Setting MV_IGNORE_CHECKOUT
// leaves the checkout out, which shows whether an installed tree is complete.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Common {

struct DataFolderLookup {
    std::filesystem::path folder;  // empty when there is none
    std::string error;             // names the places looked in and what to do
    bool Found() const { return error.empty(); }
};

// The folder NAME for this program.
DataFolderLookup FindDataFolder(std::string_view name);

// The same rule for a given program file, with the checkout's root or none.
DataFolderLookup FindDataFolder(std::string_view name, const std::filesystem::path& program,
                                const std::optional<std::filesystem::path>& checkout);

}  // namespace Common
