/*
 * Passes closing on to the village window given by InitTaskWnd, and shows the detail window before
 * filling it for the chosen quest.
 */
#include "quests/TaskWnd.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "quests/TaskDetailWnd.h"
#include "village/MainCity.h"

void TaskWnd::BtnCloseWnd() {
    if (mainCity) {
        mainCity->CloseTaskWnd();
    } else {
        GetRuntime().GetLog().Error("TaskWnd.BtnCloseWnd: no village window; InitTaskWnd has not run");
    }
}

void TaskWnd::OpenDetailWnd(int32_t idx) {
    if (!TaskDetailWnd) {
        GetRuntime().GetLog().Error("TaskWnd.OpenDetailWnd: no detail window is set in the scene");
        return;
    }
    TaskDetailWnd->SetActive(true);
    // The leading :: is needed: inside this class the plain name means the node member, not the
    // type.
    if (auto* detail = TaskDetailWnd->GetComponent<::TaskDetailWnd>()) detail->RefreshDetail(idx);
}
