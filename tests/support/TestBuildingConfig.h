#pragma once
// A small building configuration for raid tests, which the backend's core and the game's
// configuration service can both be given: area 0, six slots of three levels. A hit that
// leaves a building at brokenness 1 takes 25 coins (row 1: 250), at 2 or more 40 (row 2, and
// the last row past the rows: 400); slot 5 prices row 1 at 257, of which 25 move (the fraction
// dropped), and has no price (-1) from row 2 on.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace TestSupport {

inline std::string TestBuildingConfigXml() {
    std::string xml = "<root>\n";
    int id = 1;
    for (int slot = 0; slot < 6; ++slot) {
        const int costs[3] = {100, slot == 5 ? 257 : 250, slot == 5 ? -1 : 400};
        for (int level = 1; level <= 3; ++level) {
            xml += "  <item ID=\"" + std::to_string(id++) + "\"><islandId>0</islandId><posIndex>" +
                   std::to_string(slot) + "</posIndex><level>" + std::to_string(level) + "</level><picture>test_" +
                   std::to_string(slot) + "_" + std::to_string(level) + "</picture><coinCost>" +
                   std::to_string(costs[level - 1]) + "</coinCost></item>\n";
        }
    }
    return xml + "</root>\n";
}

// The configuration as a file of this test process's own, under the test temporary folder.
inline std::filesystem::path TestBuildingConfigFile() {
    const std::filesystem::path file =
        std::filesystem::path(testing::TempDir()) / ("mv_test_building_config." + std::to_string(::getpid()) + ".xml");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << TestBuildingConfigXml();
    return file;
}

}  // namespace TestSupport
