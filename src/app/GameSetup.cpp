#include "app/GameSetup.h"

namespace App {
namespace {

class BareSession : public GameSession {
public:
    std::optional<std::string> ReadDatabase(const std::string&, std::string& error) override {
        error = "this build has no database yet";
        return std::nullopt;
    }
};

}  // namespace

std::unique_ptr<GameSession> InstallGame(Engine::Runtime&, const GameOptions&, std::string&) {
    return std::make_unique<BareSession>();
}

}  // namespace App
