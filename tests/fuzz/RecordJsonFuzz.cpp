// The records' JSON reading: any text reads as a record, no record, or an error, and a
// record that was read writes out as JSON that reads back and writes out the same. (The
// record itself may differ in one way: an unset text or list comes back set and empty.)
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "records/RecordJson.h"

namespace {

template <class T>
void ReadsBackAsWritten(std::string_view text) {
    const ReadResult<T> read = FromJson<T>(text);
    FUZZ_CHECK(!(read.Ok() == false && read.record));
    if (!read.record) return;
    const std::string written = ToJson(*read.record);
    const ReadResult<T> again = FromJson<T>(written);
    FUZZ_CHECK(again.Ok());
    FUZZ_CHECK(again.record.has_value());
    FUZZ_CHECK(ToJson(*again.record) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReadsBackAsWritten<PlayerData>(text);
    ReadsBackAsWritten<PlayerQuestData>(text);
    ReadsBackAsWritten<QuestConstants>(text);
    ReadsBackAsWritten<QuestSubmission>(text);
    ReadsBackAsWritten<Token>(text);
    ReadsBackAsWritten<Activities>(text);
    return 0;
}
