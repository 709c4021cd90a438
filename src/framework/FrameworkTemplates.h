#pragma once
// The framework's packaged templates: "TL_TransCTime" (a mover node), "Tips" (a tip: text,
// animator with the integer "state", removes itself) and "UIRoot" (a canvas with the layer
// children "Bg", "Common" and "Top" and a CanvasScaler). The first two are stored active,
// since nothing activates their copies.
namespace Engine {
class Runtime;
}

namespace Lumenkit {

void RegisterFrameworkTemplates(Engine::Runtime& runtime);

}  // namespace Lumenkit
