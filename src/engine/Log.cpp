/*
 * Delivers log lines to registered sinks under one lock, so lines from several threads reach them
 * one after another. Info, Warning and Error go through Write, which walks a copy of the sink
 * list. CollapseRepeats wraps a sink to hold back repeated lines, StandardErrorSink builds on it,
 * and LogCapture registers a sink that stores lines until its destructor removes it.
 */
#include "Log.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace Engine {

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex);
    // A copy, so that a sink removing itself does not disturb this delivery.
    auto current = sinks;
    // The copied pointers share ownership, so a sink removed midway stays alive until the loop
    // ends.
    for (auto& [id, sink] : current) (*sink)(level, text);
}

int Log::AddSink(Sink sink) {
    std::lock_guard lock(mutex);
    int id = nextSinkId++;
    sinks.emplace_back(id, std::make_shared<const Sink>(std::move(sink)));
    return id;
}

void Log::RemoveSink(int id) {
    // Taking the delivery lock waits for a line in flight on another thread.
    std::lock_guard lock(mutex);
    std::erase_if(sinks, [id](const auto& entry) { return entry.first == id; });
}

Log::Sink StandardErrorSink() {
    return CollapseRepeats([](LogLevel level, std::string_view text) {
        auto name = LogLevelName(level);
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(name.size()), name.data(), static_cast<int>(text.size()),
                     text.data());
    });
}

// For lines A, A, A, B the inner sink gets A at once, then "A (repeated 2 times)" and B when B
// arrives; count leaves out the line already delivered.
Log::Sink CollapseRepeats(Log::Sink inner) {
    struct Repeats {
        Log::Sink inner;
        std::optional<LogLine> last;
        int64_t count = 0;

        void Flush() {
            if (!last || count == 0) return;
            if (count == 1) {
                inner(last->level, last->text);
            } else {
                inner(last->level, last->text + " (repeated " + std::to_string(count) + " times)");
            }
            count = 0;
        }
        ~Repeats() { Flush(); }
    };
    // std::function needs a copyable target, so copies of the sink share this state and the
    // destructor flushes once, when the last copy goes.
    auto repeats = std::make_shared<Repeats>();
    repeats->inner = std::move(inner);
    return [repeats](LogLevel level, std::string_view text) {
        if (repeats->last && repeats->last->level == level && repeats->last->text == text) {
            ++repeats->count;
            return;
        }
        // Must run before last is replaced, because the pending count belongs to the old line.
        repeats->Flush();
        repeats->last = LogLine{level, std::string(text)};
        repeats->inner(level, text);
    };
}

// The sink captures this and the destructor uses log, so the log must outlive the capture. The
// capture has its own mutex because its readers do not take the log's lock.
LogCapture::LogCapture(Log& log) : log(log) {
    sinkId = log.AddSink([this](LogLevel level, std::string_view text) {
        std::lock_guard lock(mutex);
        lines.push_back({level, std::string(text)});
    });
}

// The body runs before lines and mutex are destroyed, and RemoveSink waits for a delivery on
// another thread, so no later line reaches a dead capture.
LogCapture::~LogCapture() { log.RemoveSink(sinkId); }

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(mutex);
    return lines;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex);
    for (const auto& line : lines)
        if (line.level == level && line.text == text) return true;
    return false;
}

bool LogCapture::ContainsPart(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(mutex);
    for (const auto& line : lines)
        if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex);
    lines.clear();
}

}  // namespace Engine
