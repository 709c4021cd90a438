/*
 * Makes a value's text or parsed form from the other when first asked for and keeps both, so later
 * calls convert nothing.
 */
#include "core/TreeValue.h"

namespace Core {

TreeValue TreeValue::OfText(std::string compact) {
    TreeValue value;
    value.text = std::make_shared<const std::string>(std::move(compact));
    return value;
}

TreeValue TreeValue::OfJson(std::optional<Json> given) {
    TreeValue value;
    // When Prune returns true the value stays absent, and writing it removes the path.
    if (given && !Prune(*given)) value.json = std::move(given);
    return value;
}

const SharedText& TreeValue::Text() const {
    if (!text && json) text = std::make_shared<const std::string>(json->dump());
    return text;
}

std::optional<Json> TreeValue::Parsed() const {
    if (!json && text) json = Json::parse(*text);
    return json;
}

}  // namespace Core
