#pragma once
// A row of the revenge page: who raided the player and how long ago, and the button that
// raids them back.
#include <optional>
#include <string>

#include "framework/StageActorSimplify.h"
#include "records/Records.h"

namespace Engine {
class Node;
}
class RevengeLst;

class RevengeLstPfb : public Lumenkit::StageActorSimplify {
public:
    Engine::Node* txtName = nullptr;
    Engine::Node* txtWhen = nullptr;
    RevengeLst* revengeLst = nullptr;
    std::optional<Revenge> raider;  // none until InitPfb

    void InitPfb(const Revenge& entry, RevengeLst* list, int64_t nowSeconds);
    void BtnRevenge();

    // "just now", "5 minutes ago", "3 hours ago", "2 days ago".
    static std::string Ago(int64_t attackTime, int64_t nowSeconds);

protected:
    void OnBeforeDestroy() override {}
};
