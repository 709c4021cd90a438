#pragma once
// The packaged building configuration (assets/ResCfgs/buildingConfig.xml), read alike by the
// game (shop prices, looks, a raid's payout) and by the backend (which prices a raid hit the
// same way before it accepts one): an XML document whose "root" holds one element per row,
// with the row's "ID" attribute and one child element per field, by name, in any order.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Common {

// The file within an assets folder.
inline constexpr const char* BuildingConfigFile = "ResCfgs/buildingConfig.xml";

// One level of one building slot. Fields the row does not give keep these values.
struct BuildingRow {
    int32_t ID = 0;
    int32_t islandId = 0;
    int32_t posIndex = 0;
    int32_t level = 0;
    std::string picture;
    int32_t coinCost = 0;  // -1: a level without a valid price
    std::string breakPic;
};

struct BuildingRowsRead {
    std::vector<BuildingRow> rows;  // file order
    std::string error;              // what is wrong with the document; no rows then
    bool Ok() const { return error.empty(); }
};

// Values are not checked against each other. A malformed document (not XML, no "root", an ID
// or number field that is not a decimal 32-bit integer) yields an error and no rows at all,
// so that a half-read table is never used.
BuildingRowsRead ParseBuildingConfig(std::string_view xmlText);
// The file read and parsed; the error names the file.
BuildingRowsRead ReadBuildingConfigFile(const std::filesystem::path& file);

// A raid hit is priced by the slot's row at the building's brokenness after the hit, in file
// order, or by the slot's last row when there is no such row; `rowCount` is above 0.
size_t RaidRowIndex(size_t rowCount, int32_t brokennessAfterHit);
// What a hit priced by a row of that `coinCost` moves: a tenth, the fraction dropped, and
// nothing for a row without a price.
int32_t RaidCoinsOf(int32_t coinCost);
// RaidCoinsOf the row that prices a hit on slot `pos` of area `area`; none when the
// configuration has no row for the slot.
std::optional<int32_t> RaidHitCoins(const std::vector<BuildingRow>& rows, int32_t area, int32_t pos,
                                    int32_t brokennessAfterHit);

}  // namespace Common
