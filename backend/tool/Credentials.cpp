/*
 * Reads a secret or other input from an environment variable or the terminal, turning echo off
 * while a hidden one is typed.
 */
#include "tool/Credentials.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace Tool {

std::string FromEnvironmentOrTerminal(const char* variable, const std::string& prompt, bool hidden) {
    if (const char* value = std::getenv(variable); value && *value) return value;
    return FromTerminal(prompt, hidden);
}

std::string FromTerminal(const std::string& prompt, bool hidden) {
    if (!isatty(STDIN_FILENO)) return {};
    // Written to standard error, which keeps prompts out of redirected output.
    std::cerr << prompt << std::flush;
    termios before{};
    // If the settings cannot be read, echo stays on and nothing is restored afterwards.
    const bool quiet = hidden && tcgetattr(STDIN_FILENO, &before) == 0;
    if (quiet) {
        termios silent = before;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    std::string line;
    std::getline(std::cin, line);
    if (quiet) {
        tcsetattr(STDIN_FILENO, TCSANOW, &before);
        // The operator's Enter was not echoed, so the line is ended here.
        std::cerr << "\n";
    }
    return line;
}

}  // namespace Tool
