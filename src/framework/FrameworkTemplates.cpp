#include "framework/FrameworkTemplates.h"

#include "engine/Animator.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "framework/CanvasScaler.h"
#include "framework/TL_TransCTime.h"
#include "framework/Tips.h"

namespace Lumenkit {

void RegisterFrameworkTemplates(Engine::Runtime& runtime) {
    runtime.RegisterTemplate("TL_TransCTime", [](Engine::Node& root) { root.AddComponent<TL_TransCTime>(); });

    runtime.RegisterTemplate("Tips", [](Engine::Node& root) {
        Engine::RectTransform& rect = root.AddRect();
        // Stored at the screen's centre: a tip keeps its place on screen when it moves
        // under the tips container.
        rect.anchoredPosition = {0, 0};
        rect.sizeDelta = {800, 120};
        // A dark backing under the white text keeps the tip readable over light panels; it
        // lets pointer hits through to what lies beneath.
        auto* backing = root.AddComponent<Engine::Image>();
        backing->color = {0.06f, 0.06f, 0.08f, 0.82f};
        backing->raycastTarget = false;
        auto* text = root.AddComponent<Engine::Text>();
        text->fontSize = 40;
        text->color = Engine::Color::White();
        text->alignment = Engine::TextAlignment::MiddleCenter;
        auto* animator = root.AddComponent<Engine::Animator>();
        animator->SetInteger("state", 0);
        animator->transitions.push_back({"Entry", "Appear", "state", false, 1});
        root.AddComponent<Tips>();
    });

    runtime.RegisterTemplate("UIRoot", [](Engine::Node& root) {
        root.AddRect().Stretch();
        root.AddComponent<CanvasScaler>();
        for (const char* layer : {"Bg", "Common", "Top"}) root.CreateChild(layer)->AddRect().Stretch();
    });
}

}  // namespace Lumenkit
