/*
 * Runs in two phases: once the timer has finished, Update polls quests 1 to 3 and restarts it when
 * one has pending submissions; while it runs, Update counts down and calls ReviewerStep when
 * countDown returns true.
 */
#include "quests/PendSubWatcher.h"

#include "village/GameRoot.h"

GameRoot* PendSubWatcher::Root() const { return _gr ? _gr : GameRoot::instance(); }

void PendSubWatcher::Awake() {
    timer.emplace(time);
    timer->KillTime();
}

void PendSubWatcher::Update() {
    if (!timer) return;
    if (!timer->isFinished()) {
        if (timer->countDown()) ReviewerStep();
        return;
    }
    GameRoot* root = Root();
    if (!root) return;
    if (root->GetSubmissions(1) > 0 || root->GetSubmissions(2) > 0 || root->GetSubmissions(3) > 0) {
        timer->SetMaxTime(time);
        timer->refresh();
    }
}

void PendSubWatcher::ReviewerStep() {
    if (!isDebugMode || !isDebugMode()) return;
    GameRoot* root = Root();
    if (!root) return;
    for (int32_t meal = 1; meal <= 3; ++meal) {
        if (root->GetSubmissions(meal) <= 0) continue;
        root->ResetSubmissions(meal);
        root->SetSubmissionsReward(meal);
        // Stopping after one meal leaves the others pending, which starts another period.
        return;
    }
}
