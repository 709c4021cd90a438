#include "scenes/ClosableWindow.h"

#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Runtime.h"

namespace Scenes {

void ClosableWindow::Close() {
    if (close) {
        close();
    } else {
        GetNode()->SetActive(false);
    }
}

ClosableWindow* WindowCloser::Topmost() const {
    ClosableWindow* top = nullptr;
    // Drawing order is tree order: the last open window visited lies on top.
    GetRuntime().ForEachNode([&](Engine::Node& node) {
        if (auto* window = node.GetComponent<ClosableWindow>(); window && window->Enabled()) top = window;
    });
    return top;
}

void WindowCloser::Update() {
    if (!GetRuntime().GetInput().GetKeyDown(Engine::KeyCode::Escape)) return;
    if (ClosableWindow* window = Topmost()) window->Close();
}

}  // namespace Scenes
