#pragma once
// What the tool signs in with: taken from the environment, or typed on the terminal (a
// password without echo). Never from the command line, where other users of the machine
// could read it.
#include <string>

namespace Tool {

// The variable's value; when it is unset or empty and standard input is a terminal, what the
// operator types after `prompt`; otherwise empty.
std::string FromEnvironmentOrTerminal(const char* variable, const std::string& prompt, bool hidden);
// What the operator types after `prompt` when standard input is a terminal; otherwise empty.
std::string FromTerminal(const std::string& prompt, bool hidden);

}  // namespace Tool
