/*
 * Shows or hides a slot's damaged art. Both operations first read from the scene which look each
 * slot shows, then use that index among the slot's arts, so the children of both roots must keep
 * the same order. No level is stored here.
 */
#include "village/breakManager.h"

#include <string>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"

namespace {
std::string ListText(const std::vector<int32_t>& values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
    return text + "]";
}

Engine::Node* ArtsOf(Engine::Node* root, int32_t tar) { return root ? root->Child(tar) : nullptr; }
}  // namespace

std::vector<int32_t> breakManager::getLVlist() {
    std::vector<int32_t> lv;
    Engine::Log& log = GetRuntime().GetLog();
    for (int i = 0; BuildingRoot && i < BuildingRoot->ChildCount(); ++i) {
        Engine::Node* slot = BuildingRoot->Child(i);
        int32_t found = 0;
        // The search stops at the first active child: with children off, off, on the result is 2.
        for (int k = 0; k < slot->ChildCount(); ++k)
            if (slot->Child(k)->ActiveSelf()) {
                found = k;
                break;
            }
        log.Info(std::to_string(found));
        lv.push_back(found);
    }
    log.Info("LV list : " + ListText(lv));
    return lv;
}

void breakManager::hitBuilding(int32_t tar) {
    const std::vector<int32_t> lv = getLVlist();
    Engine::Node* arts = ArtsOf(breakArtRoot, tar);
    if (!arts || tar < 0 || static_cast<size_t>(tar) >= lv.size()) return;
    // All the slot's arts go off first, so damage drawn for an earlier look cannot stay beside the
    // new one.
    for (int k = 0; k < arts->ChildCount(); ++k) arts->Child(k)->SetActive(false);
    if (Engine::Node* art = arts->Child(lv[static_cast<size_t>(tar)])) art->SetActive(true);
}

// Touches only the art at the index of the look shown now; the slot's other arts stay as they are.
void breakManager::fixBuilding(int32_t tar) {
    const std::vector<int32_t> lv = getLVlist();
    Engine::Node* arts = ArtsOf(breakArtRoot, tar);
    if (!arts || tar < 0 || static_cast<size_t>(tar) >= lv.size()) return;
    if (Engine::Node* art = arts->Child(lv[static_cast<size_t>(tar)])) art->SetActive(false);
}
