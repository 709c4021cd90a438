#pragma once
// Development log of the engine: information, warning and error lines delivered to sinks.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// Text of a level as it prefixes a line on standard error: "info", "warning", "error".
std::string_view LogLevelName(LogLevel level);

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    void Info(std::string_view text);
    void Warning(std::string_view text);
    void Error(std::string_view text);
    void Write(LogLevel level, std::string_view text);

    // Returns an id for RemoveSink. Sinks may be called from any thread, one line at a time;
    // a sink may write to the log itself. Once RemoveSink returns, the sink is not called again.
    int AddSink(Sink sink);
    void RemoveSink(int id);

private:
    // Recursive so that a sink may log or remove sinks from inside a delivery.
    std::recursive_mutex mutex;
    std::vector<std::pair<int, std::shared_ptr<const Sink>>> sinks;
    int nextSinkId = 1;
};

// Writes "<level>: <text>" lines to standard error, repeats collapsed (CollapseRepeats).
Log::Sink StandardErrorSink();

// Hands `inner` each line once: a line repeating the one before it (same level and text) is
// only counted, and the count follows when another line comes or the sink goes, as
// "<text> (repeated N times)" (a single repeat is simply written again). The log calls a sink
// one line at a time, which is all the sink needs.
Log::Sink CollapseRepeats(Log::Sink inner);

// Collects every line written to a log while it lives (tests).
class LogCapture {
public:
    explicit LogCapture(Log& log);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    bool Contains(LogLevel level, std::string_view text) const;  // exact line
    // True when some line of the level contains the fragment.
    bool ContainsPart(LogLevel level, std::string_view fragment) const;
    void Clear();

private:
    Log& log;
    int sinkId;
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
};

}  // namespace Engine
