/*
 * Loads UI panels from templates by name, puts them under a layer of a shared UI root and unloads
 * them again. The root and the panels are held as references that can lapse when their nodes are
 * destroyed elsewhere, so each is tested with Gone before it is reused. The root is made on first
 * need, by SetResolution or LoadPanel.
 */
#include "framework/GUIManager.h"

#include "engine/GameLog.h"
#include "engine/Runtime.h"
#include "framework/CanvasScaler.h"

namespace Lumenkit {
namespace {

// A value outside the three layers gives null, and LoadPanel then leaves the panel's parent alone.
const char* LayerName(UILayer layer) {
    switch (layer) {
        case UILayer::Bg:
            return "Bg";
        case UILayer::Common:
            return "Common";
        case UILayer::Top:
            return "Top";
    }
    return nullptr;
}

// A node on its way out counts as gone although its reference still resolves.
bool Gone(const Engine::NodeRef& ref) { return !ref.Get() || ref.Get()->IsLeaving(); }

}  // namespace

// Makes a new root when the old one has gone; settings made on the old one are not carried over.
// Null when the template cannot be instantiated.
Engine::Node* GUIManager::UIRoot() {
    if (!Gone(mPrivateUIRoot)) return mPrivateUIRoot.Get();
    Engine::Node* root = Engine::Runtime::Current().Instantiate("UIRoot");
    if (!root) return nullptr;
    root->SetName("UIRoot");
    mPrivateUIRoot = root->Ref();
    return root;
}

void GUIManager::SetResolution(float width, float height, float macthWidthOrHeight) {
    Engine::Node* root = UIRoot();
    auto* scaler = root ? root->GetComponent<CanvasScaler>() : nullptr;
    if (!scaler) {
        Engine::GameLog().Error(
            "GUIManager::SetResolution: the UI root has no CanvasScaler; register the framework's \"UIRoot\" "
            "template with Lumenkit::RegisterFrameworkTemplates.");
        return;
    }
    scaler->referenceResolution = {width, height};
    scaler->matchWidthOrHeight = macthWidthOrHeight;
}

Engine::Node* GUIManager::LoadPanel(const std::string& panelName, UILayer uiLayer) {
    Engine::Runtime& runtime = Engine::Runtime::Current();
    if (auto loaded = mPanelDict.find(panelName); loaded != mPanelDict.end()) {
        if (!Gone(loaded->second)) {
            runtime.GetLog().Error("GUIManager::LoadPanel(\"" + panelName +
                                   "\"): the panel is loaded already; UnLoadPanel it before loading it again.");
            // A second load logs an error but still returns the existing panel, unchanged.
            return loaded->second.Get();
        }
        mPanelDict.erase(loaded);  // went with its scene
    }
    Engine::Node* panel = runtime.Instantiate(panelName);
    if (!panel) return nullptr;
    panel->SetName(panelName);
    mPanelDict[panelName] = panel->Ref();

    if (const char* layer = LayerName(uiLayer)) {
        Engine::Node* root = UIRoot();
        // Without a root or a child of that name, the panel stays where Instantiate put it.
        if (Engine::Node* parent = root ? root->FindChild(layer) : nullptr) panel->SetParent(parent, true);
    }

    // Fill the parent: no offsets, anchored at the origin, anchors (0, 0) to (1, 1).
    Engine::RectTransform& rect = panel->GetRect() ? *panel->GetRect() : panel->AddRect();
    rect.Stretch();
    // Read after parenting and stretching, so x and y keep what those steps gave and only the
    // depth is reset.
    Engine::Vec3 local = panel->LocalPosition();
    panel->SetLocalPosition({local.x, local.y, 0});
    panel->SetLocalScale(Engine::Vec3::One());
    return panel;
}

void GUIManager::UnLoadPanel(const std::string& panelName) {
    auto loaded = mPanelDict.find(panelName);
    if (loaded == mPanelDict.end()) return;
    // The node may be gone already; the entry is erased either way, so the name can be loaded
    // again at once.
    if (Engine::Node* panel = loaded->second.Get()) Engine::Runtime::Current().Destroy(panel);
    mPanelDict.erase(loaded);
}

// Only looks: a lapsed entry gives false and stays until LoadPanel or UnLoadPanel removes it.
bool GUIManager::IsLoaded(const std::string& panelName) {
    auto loaded = mPanelDict.find(panelName);
    return loaded != mPanelDict.end() && !Gone(loaded->second);
}

}  // namespace Lumenkit
