#pragma once
// Full-screen panels copied from packaged templates into the three layers of a UI root.
// Class-wide state only; frame thread only.
#include <map>
#include <string>

#include "engine/Handles.h"

namespace Engine {
class Node;
}

namespace Lumenkit {

enum class UILayer { Bg = 0, Common = 1, Top = 2 };

class GUIManager {
public:
    GUIManager() = delete;

    // The UI root, made from the template "UIRoot" (and named "UIRoot") when there is none.
    static Engine::Node* UIRoot();
    static void SetResolution(float width, float height, float macthWidthOrHeight);
    // A copy of the template panelName, named panelName, under the root's layer child and
    // stretched over it; a layer outside UILayer leaves it at the scene root. Loading a name
    // that is loaded already is refused with an error and gives the loaded panel.
    static Engine::Node* LoadPanel(const std::string& panelName, UILayer uiLayer);
    // Destroys the panel and forgets the name; a name not loaded is ignored.
    static void UnLoadPanel(const std::string& panelName);
    static bool IsLoaded(const std::string& panelName);

private:
    static inline Engine::NodeRef mPrivateUIRoot;
    static inline std::map<std::string, Engine::NodeRef, std::less<>> mPanelDict;
};

}  // namespace Lumenkit
