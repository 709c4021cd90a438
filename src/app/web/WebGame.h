#pragma once
// Everything the game adds to a bare engine in the page: its scenes, the settings packaged
// with the page, and the backend with the development social kit on it.
// The backend is the one OpenPageBackend (PageBackend.h) chooses.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Engine {
class Runtime;
}

namespace Web {

class WebGame {
public:
    virtual ~WebGame() = default;
    // JSON stored at a database path, as the driver's `db` reads it; none, with `error`,
    // where the page's backend cannot tell.
    virtual std::optional<std::string> ReadDatabase(const std::string& path, std::string& error) = 0;
};

// None, with `error` set, when the settings cannot be read.
std::unique_ptr<WebGame> InstallWebGame(Engine::Runtime& runtime, const std::filesystem::path& settingsFile,
                                        std::string& error);

}  // namespace Web
