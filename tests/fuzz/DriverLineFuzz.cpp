// The driver's line parser: every line is a command, nothing, or an error that says why,
// and a command's numbers are within what the driver can carry out.
#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "app/DriverCommand.h"

// The bytes go in as one line unaltered, so zero bytes and line breaks reach the parser as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const App::ParsedLine parsed = App::ParseDriverLine(line);
    // A command and an error exclude each other. Having neither is allowed and means there is
    // nothing to do.
    FUZZ_CHECK(!(parsed.command && !parsed.error.empty()));
    if (!parsed.command) return 0;
    const App::DriverCommand& command = *parsed.command;
    FUZZ_CHECK(command.count >= 0);
    // The finite check is needed for infinity, which would pass the comparison with 0.
    FUZZ_CHECK(std::isfinite(command.seconds) && command.seconds >= 0);
    if (command.verb == App::DriverVerb::Wait) FUZZ_CHECK(command.seconds <= 24 * 3600);
    // 100.0 makes the product a double; at 3,153,600,000 it would overflow a 32-bit int.
    if (command.verb == App::DriverVerb::Clock) FUZZ_CHECK(command.seconds <= 100.0 * 365 * 24 * 3600);
    const bool takesTarget = command.verb == App::DriverVerb::Press || command.verb == App::DriverVerb::Type ||
                             command.verb == App::DriverVerb::Key || command.verb == App::DriverVerb::Text ||
                             command.verb == App::DriverVerb::Active || command.verb == App::DriverVerb::Drawn ||
                             command.verb == App::DriverVerb::Db || command.verb == App::DriverVerb::Befriend ||
                             command.verb == App::DriverVerb::Raid || command.verb == App::DriverVerb::Prefs ||
                             command.verb == App::DriverVerb::Screenshot || command.verb == App::DriverVerb::Where;
    // Works both ways: a listed verb must have a target and an unlisted one must not. A new verb
    // that takes a target has to join the list.
    FUZZ_CHECK(takesTarget == !command.target.empty());
    return 0;
}
