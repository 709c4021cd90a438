// The tree's fast text writer against the slow way it stands in for: for any text, when the
// fast writer answers, the slow way (nlohmann: checks, parse, empty values dropped, dump)
// accepts the text too and writes the same bytes. The first byte bounds the nesting.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "core/JsonText.h"
#include "core/JsonValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t depth = data[0] % 40;
    const std::string_view json(reinterpret_cast<const char*>(data + 1), size - 1);
    static Core::CompactJsonWriter writer;
    const std::optional<Core::CompactJsonText> fast = writer.Make(json, depth);
    if (!fast) return 0;
    Core::Result<Core::Json> slow = Core::ParseValue(json, depth);
    FUZZ_CHECK(slow.Ok());
    const bool empty = Core::Prune(slow.value);
    FUZZ_CHECK(fast->empty == empty);
    if (!empty) FUZZ_CHECK(fast->text == slow.value.dump());
    return 0;
}
