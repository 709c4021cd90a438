// The building configuration reader: any text yields rows or one error line and no rows.
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "village/BuildingConfigReader.h"

// Reads arbitrary bytes as building configuration text and checks that the outcome is either rows,
// none of them null, or a single error without rows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const BuildingConfigLoad load = ReadBuildingConfig(text, "ResCfgs/buildingConfig");
    FUZZ_CHECK(load.messages.size() <= 1);
    if (!load.messages.empty()) {
        FUZZ_CHECK(load.messages[0].level == ConfigMessageLevel::Error);
        FUZZ_CHECK(load.rows.empty());
    }
    for (const BuildingCfgPtr& row : load.rows) FUZZ_CHECK(row != nullptr);
    // A second read of the same text would expose state kept between calls; only the row counts
    // are compared.
    const BuildingConfigLoad again = ReadBuildingConfig(text, "ResCfgs/buildingConfig");
    FUZZ_CHECK(again.rows.size() == load.rows.size());
    return 0;
}
