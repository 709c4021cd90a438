/*
 * Turns the configuration's XML text into rows, and prices raid hits from such rows.
 * ReadBuildingConfigFile loads the text and passes it to ParseBuildingConfig, which has ReadRows
 * check the document's shape and ReadRow fill one row per element with an ID. The first error
 * found travels up through the return values and ends the reading. The raid functions keep no
 * state: RaidHitCoins picks a slot's rows, RaidRowIndex chooses one and RaidCoinsOf prices it.
 */
#include "common/BuildingConfig.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>

namespace Common {
namespace {

// Returned inside an optional: a value means failure, and none means that reading may go on.
struct ReadError {
    std::string problem;
};

// The result is a view into the caller's text, empty when there was nothing but white space.
std::string_view TrimSpace(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Optional minus sign and decimal digits; surrounding white space is tolerated because
// hand-edited files often indent values.
std::optional<int32_t> ParseDecimal(std::string_view text) {
    text = TrimSpace(text);
    if (text.empty() || text.front() == '+') return std::nullopt;
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // from_chars stops at the first character it cannot use, so "12x" parses as 12 but ends early
    // and is refused here. "2147483648" is refused by its range error, and a lone "-" as no
    // number.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Every piece of text below the element, in document order, as an XML reader's
// "inner text" gives it.
void AppendInnerText(const pugi::xml_node& node, std::string& out) {
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += child.value();
        } else if (child.type() == pugi::node_element) {
            // Nested elements add their text in place: <level>1<b>2</b></level> reads as "12".
            AppendInnerText(child, out);
        }
    }
}

std::string InnerText(const pugi::xml_node& node) {
    std::string text;
    AppendInnerText(node, text);
    return text;
}

std::string RowName(const BuildingRow& row) { return "row ID " + std::to_string(row.ID); }

// On failure `into` keeps its value, and the error quotes the text untrimmed, as it stands in the
// file.
std::optional<ReadError> ReadIntField(const pugi::xml_node& field, const BuildingRow& row, int32_t& into) {
    const std::string text = InnerText(field);
    const std::optional<int32_t> value = ParseDecimal(text);
    if (!value) {
        return ReadError{RowName(row) + ": \"" + field.name() + "\" holds \"" + text +
                         "\", which is not a decimal 32-bit integer"};
    }
    into = *value;
    return std::nullopt;
}

// Later fields of the same name overwrite earlier ones, so the last occurrence counts.
std::optional<ReadError> ReadRow(const pugi::xml_node& element, BuildingRow& row) {
    for (const pugi::xml_node& field : element.children()) {
        // Only child elements are fields; text between them is skipped. A name not listed below is
        // ignored without an error.
        if (field.type() != pugi::node_element) continue;
        const std::string_view name = field.name();
        std::optional<ReadError> error;
        if (name == "islandId") {
            error = ReadIntField(field, row, row.islandId);
        } else if (name == "posIndex") {
            error = ReadIntField(field, row, row.posIndex);
        } else if (name == "level") {
            error = ReadIntField(field, row, row.level);
        } else if (name == "coinCost") {
            error = ReadIntField(field, row, row.coinCost);
        } else if (name == "picture") {
            // Text fields are stored as they are, without the trimming that numbers get, so spaces
            // around a picture's name stay part of it.
            row.picture = InnerText(field);
        } else if (name == "breakPic") {
            row.breakPic = InnerText(field);
        }
        if (error) return error;
    }
    return std::nullopt;
}

// On an error `rows` may already hold the rows read before it; ParseBuildingConfig clears them.
std::optional<ReadError> ReadRows(std::string_view xmlText, std::vector<BuildingRow>& rows) {
    pugi::xml_document document;
    // Fragment mode keeps text outside the document element, so that it can be refused below.
    const pugi::xml_parse_result parsed = document.load_buffer(
        xmlText.data(), xmlText.size(), pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_fragment,
        pugi::encoding_utf8);
    if (!parsed) {
        return ReadError{std::string("not an XML document (") + parsed.description() + " at byte " +
                         std::to_string(parsed.offset) + ")"};
    }
    // pugixml accepts several top-level elements; a packaged file never has them.
    int topElements = 0;
    // White space between top-level nodes is let through, as are nodes that are neither elements
    // nor text.
    for (const pugi::xml_node& node : document.children()) {
        if (node.type() == pugi::node_element) {
            ++topElements;
        } else if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) &&
                   !TrimSpace(node.value()).empty()) {
            return ReadError{"not an XML document (text outside the document element)"};
        }
    }
    if (topElements == 0) return ReadError{"not an XML document (no element found)"};
    if (topElements > 1) return ReadError{"not an XML document (more than one top-level element)"};
    // Just one top-level element is left at this point, so this is the element counted above.
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "root") {
        return ReadError{std::string("the document element is \"") + root.name() + "\", not \"root\""};
    }
    for (const pugi::xml_node& element : root.children()) {
        if (element.type() != pugi::node_element) continue;
        const pugi::xml_attribute id = element.attribute("ID");
        // An element without an "ID" is skipped with all its fields, while one with an unreadable
        // "ID" fails the whole document. The element's own name is not looked at.
        if (!id) continue;
        const std::optional<int32_t> idValue = ParseDecimal(id.value());
        if (!idValue) {
            return ReadError{std::string("a row's \"ID\" is \"") + id.value() + "\", not a decimal 32-bit integer"};
        }
        BuildingRow row;
        // Set before the fields are read, because their error texts name the row by its ID.
        row.ID = *idValue;
        if (std::optional<ReadError> error = ReadRow(element, row)) return error;
        rows.push_back(std::move(row));
    }
    return std::nullopt;
}

}  // namespace

BuildingRowsRead ParseBuildingConfig(std::string_view xmlText) {
    BuildingRowsRead read;
    if (std::optional<ReadError> error = ReadRows(xmlText, read.rows)) {
        // Drops the rows read before the error, so a fault in the tenth row does not leave nine
        // behind.
        read.rows.clear();
        read.error = error->problem;
    }
    return read;
}

BuildingRowsRead ReadBuildingConfigFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return BuildingRowsRead{{}, "cannot read the building configuration " + file.string()};
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BuildingRowsRead read = ParseBuildingConfig(text);
    // The parser knows only the text, so the file's name is put before its error here.
    if (!read.Ok()) read.error = "building configuration " + file.string() + ": " + read.error;
    return read;
}

// With 3 rows, a brokenness of 1 gives index 1, while 3 or -1 gives the last index, 2. With 0 rows
// the subtraction would wrap around, so callers must rule that out first.
size_t RaidRowIndex(size_t rowCount, int32_t brokennessAfterHit) {
    if (brokennessAfterHit >= 0 && static_cast<size_t>(brokennessAfterHit) < rowCount)
        return static_cast<size_t>(brokennessAfterHit);
    return rowCount - 1;
}

// Integer division drops the fraction: 459 gives 45, and a cost below 10 gives 0. The lower bound
// turns a negative cost such as -50 into 0 instead of -5.
int32_t RaidCoinsOf(int32_t coinCost) { return std::max(0, coinCost / 10); }

// For a slot whose rows cost 100, 200 and 300, a brokenness of 1 gives 20 coins and one of 5 gives
// 30.
std::optional<int32_t> RaidHitCoins(const std::vector<BuildingRow>& rows, int32_t area, int32_t pos,
                                    int32_t brokennessAfterHit) {
    // Pointers into `rows`, used only during this call, in the order of the file, which
    // RaidRowIndex relies on.
    std::vector<const BuildingRow*> slot;
    for (const BuildingRow& row : rows)
        if (row.islandId == area && row.posIndex == pos) slot.push_back(&row);
    // Also keeps a count of 0 from reaching RaidRowIndex.
    if (slot.empty()) return std::nullopt;
    return RaidCoinsOf(slot[RaidRowIndex(slot.size(), brokennessAfterHit)]->coinCost);
}

}  // namespace Common
