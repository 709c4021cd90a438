/*
 * Reads and writes the weekly quest state as a small JSON file. Load accepts the file as a whole
 * or not at all: ReadInt checks the fields one by one, and a single bad value makes Load return
 * the default state with an error. Save writes the same five keys, so the two must change
 * together.
 */
#include "quests/QuestSO.h"

#include <nlohmann/json.hpp>

#include "common/AtomicFile.h"
#include "engine/Clock.h"
#include "engine/Prefs.h"

namespace {

constexpr std::uintmax_t MaxFileBytes = 4096;

bool ReadInt(const nlohmann::json& object, const char* key, int32_t& into) {
    const auto found = object.find(key);
    // A missing key counts as success and leaves the field's default, so a file without it still
    // loads.
    if (found == object.end()) return true;
    if (!found->is_number_integer()) return false;
    const int64_t value = found->get<int64_t>();
    if (value < INT32_MIN || value > INT32_MAX) return false;
    into = static_cast<int32_t>(value);
    return true;
}

}  // namespace

int32_t QuestSO::Today(const Engine::Clock& clock) {
    const Engine::LocalDate today = clock.LocalNow();
    return today.year * 10000 + today.month * 100 + today.day;
}

QuestSO QuestSO::Load(const std::filesystem::path& file, std::string& error) {
    QuestSO state;
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) return state;
    std::optional<std::string> text = Engine::ReadSmallFile(file, MaxFileBytes, error);
    if (!text) return state;
    // With exceptions off, malformed text yields a discarded value, which fails the is_object test
    // below.
    const nlohmann::json value = nlohmann::json::parse(*text, nullptr, false);
    // Filled separately so that values read before a bad one do not reach the returned state.
    QuestSO read;
    if (!value.is_object() || !ReadInt(value, "QuestStartingDate", read.QuestStartingDate) ||
        !ReadInt(value, "LastTimeUpdated", read.LastTimeUpdated) ||
        !ReadInt(value, "CurrentQuestNumber", read.CurrentQuestNumber) ||
        !ReadInt(value, "QuestProgress", read.QuestProgress) ||
        !ReadInt(value, "LastAnswerDate", read.LastAnswerDate) || read.CurrentQuestNumber < -1 ||
        read.CurrentQuestNumber > 2 || read.QuestProgress < 0) {
        error = "the weekly quest file " + file.string() + " is damaged; the weekly quests start afresh";
        return state;
    }
    return read;
}

bool QuestSO::Save(const std::filesystem::path& file, std::string& error) const {
    const nlohmann::ordered_json value = {{"QuestStartingDate", QuestStartingDate},
                                          {"LastTimeUpdated", LastTimeUpdated},
                                          {"CurrentQuestNumber", CurrentQuestNumber},
                                          {"QuestProgress", QuestProgress},
                                          {"LastAnswerDate", LastAnswerDate}};
    return Common::WriteFileAtomically(file, value.dump(2) + "\n", error);
}
