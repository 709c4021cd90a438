#pragma once
// Tips over the game: RFrameWork::Instance()->AddTips("Not enough coins."). Each tip is a new
// "Tips" copy under the container at "GameRoot/Canvas/TipsCtt" that removes itself after
// three seconds. Without a container tips wait in the queue; each ShowTips shows at most one,
// the oldest.
#include <deque>
#include <string>

#include "engine/Handles.h"
#include "framework/StageSingleton.h"

namespace Lumenkit {

class RFrameWork : public StageSingleton<RFrameWork> {
public:
    static constexpr const char* TipsContainerPath = "GameRoot/Canvas/TipsCtt";

    std::deque<std::string> tipsQueue;
    Engine::NodeRef tipsCtt;  // looked up again once the remembered one is gone

    void AddTips(std::string tips);
    void ShowTips();

protected:
    void OnBeforeDestroy() override {}
};

}  // namespace Lumenkit
