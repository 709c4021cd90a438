/*
 * Turns the packaged building XML into shared rows, plus messages that the caller can log.
 * Common::ParseBuildingConfig does the parsing; the code here copies its rows field by field or
 * turns its failure into one error message.
 */
#include "village/BuildingConfigReader.h"

#include <memory>

#include "common/BuildingConfig.h"

BuildingConfigLoad ReadBuildingConfig(std::string_view xmlText, std::string_view path) {
    BuildingConfigLoad load;
    const Common::BuildingRowsRead read = Common::ParseBuildingConfig(xmlText);
    // Returning before the copy loop keeps `rows` empty on failure, whatever the parser had
    // gathered.
    if (!read.Ok()) {
        load.messages.push_back(
            {ConfigMessageLevel::Error, "building configuration " + std::string(path) + ": " + read.error +
                                            "; no building rows were loaded. Fix the packaged file and rebuild"});
        return load;
    }
    for (const Common::BuildingRow& given : read.rows) {
        auto row = std::make_shared<BuildingCfg>();
        row->ID = given.ID;
        row->islandId = given.islandId;
        row->posIndex = given.posIndex;
        row->level = given.level;
        row->picture = given.picture;
        row->coinCost = given.coinCost;
        row->breakPic = given.breakPic;
        // The pointer becomes one to const here: the row is filled above and read-only afterwards.
        load.rows.push_back(std::move(row));
    }
    return load;
}

BuildingConfigLoad MissingBuildingConfig(std::string_view path) {
    BuildingConfigLoad load;
    load.messages.push_back({ConfigMessageLevel::Info, "xml file:" + std::string(path) + "not Exist"});
    return load;
}
