#include "app/web/PageBackend.h"

#include "app/web/NoServerBackend.h"

namespace Web {

std::unique_ptr<Cloud::Backend> OpenPageBackend(const GameSettings&, Engine::CompletionQueue& queue, Engine::Log&,
                                                std::string&) {
    return std::make_unique<NoServerBackend>(queue);
}

}  // namespace Web
