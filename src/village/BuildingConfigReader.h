#pragma once
// Reading of the packaged building configuration ("ResCfgs/buildingConfig"): an XML
// document whose "root" holds one element per row, with the row's "ID" attribute and
// one child element per field, by name, in any order.
#include <string>
#include <string_view>
#include <vector>

#include "village/BuildingCfg.h"

enum class ConfigMessageLevel { Info, Warning, Error };

// A line for the log; the reader has no log of its own.
struct ConfigMessage {
    ConfigMessageLevel level = ConfigMessageLevel::Info;
    std::string text;
};

struct BuildingConfigLoad {
    std::vector<BuildingCfgPtr> rows;  // file order
    std::vector<ConfigMessage> messages;
};

// Rows of the document `xmlText`, read from the resource `path` (named in messages).
// Values are not checked against each other. A malformed document (not XML, no "root",
// an ID or number field that is not a decimal 32-bit integer) yields one error line
// and no rows at all, so that a half-read table never reaches the shop or the raid.
BuildingConfigLoad ReadBuildingConfig(std::string_view xmlText, std::string_view path);

// What loading reports when the resource `path` does not exist: no rows and the
// information line "xml file:" + path + "not Exist".
BuildingConfigLoad MissingBuildingConfig(std::string_view path);
