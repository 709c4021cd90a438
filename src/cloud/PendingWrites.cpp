/*
 * Holds the unconfirmed writes in a deque and mirrors them to one JSON file. The constructor loads
 * the file, and the methods that change the deque finish by calling Save, which rewrites the whole
 * list. Values pass between text and JSON through ValueJson and ValueText, where JSON null means
 * no value, so separate flags in the file tell an unknown value from one known to be absent.
 */
#include "cloud/PendingWrites.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "common/AtomicFile.h"
#include "engine/Log.h"

namespace Cloud {
namespace {

using Json = nlohmann::json;

// Parsing with exceptions off yields a discarded value for bad text, which is stored as null like
// a missing one.
Json ValueJson(const JsonText& text) {
    if (!text) return nullptr;
    Json json = Json::parse(*text, nullptr, false);
    return json.is_discarded() ? Json(nullptr) : json;
}

// The reverse of ValueJson: null comes back as none, not as the text "null".
JsonText ValueText(const Json& json) {
    if (json.is_null()) return std::nullopt;
    return json.dump();
}

// 128 random bits: ids of writes from every device and run of an account must not meet.
std::string NewWriteId() {
    std::random_device entropy;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        // Padding keeps the id at 32 digits: a draw of 0x1f adds "0000001f". The ninth char of the
        // buffer is the terminator.
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(entropy()));
        id += part;
    }
    return id;
}

}  // namespace

PendingWrites::PendingWrites(const std::filesystem::path& folder, Engine::Log& log) : log(log) {
    // `file` stays empty here, which Save takes as memory only.
    if (folder.empty()) return;
    file = folder / FileName;
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    const Json stored = Json::parse(text.str(), nullptr, false);
    // Only the outer shape decides whether the file is damaged; an entry without a text path is
    // skipped on its own below.
    const bool readable = stored.is_object() && stored.contains("writes") && stored["writes"].is_array();
    if (readable) {
        for (const Json& entry : stored["writes"]) {
            if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) continue;
            PendingWrite write;
            // Ids are dealt anew in file order: three stored writes get 1, 2 and 3, and the next
            // Push gets 4.
            write.id = nextId++;
            write.userId = entry.value("user", "");
            write.forKeptSession = entry.value("forKeptSession", false);
            write.path = entry["path"].get<std::string>();
            write.value = ValueText(entry.value("value", Json()));
            // With baseKnown true and a null base, `base` is set and holds none (nothing was
            // there); with it false, `base` itself stays unset.
            if (entry.value("baseKnown", false)) write.base = ValueText(entry.value("base", Json()));
            write.writeId = entry.contains("writeId") && entry["writeId"].is_string()
                                ? entry["writeId"].get<std::string>()
                                : NewWriteId();
            if (entry.value("unansweredKnown", false)) write.unanswered = ValueText(entry.value("unanswered", Json()));
            if (entry.contains("unansweredPatch") && entry["unansweredPatch"].is_object())
                write.unansweredPatch = entry["unansweredPatch"].dump();
            writes.push_back(std::move(write));
        }
        return;
    }
    std::error_code moved;
    const std::filesystem::path aside = file.string() + ".damaged";
    std::filesystem::rename(file, aside, moved);
    log.Error("the unsent database writes in " + file.string() + " cannot be read; the file was moved to " +
              aside.string());
}

uint64_t PendingWrites::Push(PendingWrite write) {
    write.id = nextId++;
    // An id the caller supplied is kept, so the backend can recognise the write.
    if (write.writeId.empty()) write.writeId = NewWriteId();
    const uint64_t id = write.id;
    writes.push_back(std::move(write));
    Save();
    return id;
}

// An unknown id changes nothing and saves nothing. The loop must end after the erase, which
// invalidates its iterator.
void PendingWrites::Remove(uint64_t id) {
    for (auto it = writes.begin(); it != writes.end(); ++it) {
        if (it->id != id) continue;
        writes.erase(it);
        Save();
        return;
    }
}

void PendingWrites::MarkUnanswered(uint64_t id, const JsonText& sent) {
    for (PendingWrite& write : writes) {
        if (write.id != id) continue;
        // A `sent` of none still sets the mark: it records that a removal was sent.
        write.unanswered = sent;
        Save();
        return;
    }
}

void PendingWrites::MarkUnansweredPatch(uint64_t id, const std::optional<std::string>& sent) {
    for (PendingWrite& write : writes) {
        if (write.id != id) continue;
        // Here none clears the mark, since this field has no inner optional.
        write.unansweredPatch = sent;
        Save();
        return;
    }
}

void PendingWrites::AssignKeptSession(const std::string& userId) {
    bool changed = false;
    for (PendingWrite& write : writes) {
        if (!write.forKeptSession) continue;
        // Clearing the flag ties the write to this account; a later call with another user leaves
        // it alone.
        write.forKeptSession = false;
        write.userId = userId;
        changed = true;
    }
    if (changed) Save();
}

void PendingWrites::Save() {
    if (file.empty()) return;
    Json list = Json::array();
    for (const PendingWrite& write : writes) {
        Json entry = {{"user", write.userId}, {"path", write.path}, {"value", ValueJson(write.value)}};
        if (write.forKeptSession) entry["forKeptSession"] = true;
        entry["baseKnown"] = write.base.has_value();
        if (write.base) entry["base"] = ValueJson(*write.base);
        entry["writeId"] = write.writeId;
        if (write.unanswered) {
            entry["unansweredKnown"] = true;
            entry["unanswered"] = ValueJson(*write.unanswered);
        }
        // Stored as a JSON object rather than quoted text; the constructor takes back only an
        // object.
        if (write.unansweredPatch) entry["unansweredPatch"] = ValueJson(*write.unansweredPatch);
        list.push_back(std::move(entry));
    }
    std::string error;
    const Json stored = {{"writes", std::move(list)}};
    // After a failure the deque is still intact, and the next change tries the whole list again.
    if (!Common::WriteFileAtomically(file, stored.dump(), error)) {
        log.Error("cannot keep the unsent database writes in " + file.string() + ": " + error);
    }
}

}  // namespace Cloud
