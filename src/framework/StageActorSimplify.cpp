/*
 * Gives scene nodes their shared services: messages, pooled template copies, text and image
 * setting, and timed moves. Registrations are kept twice, in MsgDispatcher for delivery and in the
 * node's own record list, so that the node can later take back exactly what it registered. Records
 * and idle nodes live in process-wide pools shared by all instances, without locking. The
 * TL_TransCTimeF overloads reduce their arguments to a node and a position and meet in StartMove,
 * which hands the work to a separate mover node.
 */
#include "framework/StageActorSimplify.h"

#include <utility>

#include "engine/GameLog.h"
#include "engine/Image.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "framework/MsgDispatcher.h"
#include "framework/TL_TransCTime.h"

namespace Lumenkit {
namespace {

constexpr std::string_view NodeWithoutText = "<<<框架使用错误，要赋值的语句传入Stagenode没有Text组件>>>";
constexpr std::string_view TransformWithoutText = "<<<框架使用错误，要赋值的语句传入Transform没有Text组件>>>";
constexpr std::string_view NoText = "<<<框架使用错误，要赋值的语句没有Text组件>>>";
constexpr std::string_view NothingToMove = "移动脚本参数有误_移动物体为空";
constexpr std::string_view MoverTemplate = "TL_TransCTime";

// Idle nodes by pool key; process-wide, never cleared. Weak handles, so that a node that left
// the tree with its scene is skipped rather than handed out.
std::map<std::string, std::vector<Engine::NodeRef>, std::less<>>& NodePool() {
    static std::map<std::string, std::vector<Engine::NodeRef>, std::less<>> pool;
    return pool;
}

// Cleared records waiting for reuse. The pool grows to the number of records given back and
// shrinks only when Allocate takes one.
std::vector<std::unique_ptr<StageActorSimplify::MsgRecord>>& mMsgRecordPool() {
    static std::vector<std::unique_ptr<StageActorSimplify::MsgRecord>> pool;
    return pool;
}

// A null node and a node without a Text both give null, so the setters report the two cases with
// the same message.
Engine::Text* TextOf(Engine::Node* node) { return node ? node->GetComponent<Engine::Text>() : nullptr; }

// With no text element the value is dropped and the caller's message is logged; nothing is thrown,
// so a wrong target does not interrupt the caller.
void Put(Engine::Text* text, std::string value, std::string_view missing) {
    if (!text) {
        Engine::GameLog().Error(missing);
        return;
    }
    text->text = std::move(value);
}

// A null sprite is not an error here: it replaces the image's current one. Only a missing image is
// reported, with where naming the place.
void PutSprite(Engine::Image* image, Engine::SpritePtr sprite, std::string_view where) {
    if (!image) {
        Engine::GameLog().Error("SetImage on " + std::string(where) +
                                " without an Image; add an Image to the node first.");
        return;
    }
    image->sprite = std::move(sprite);
}

std::string Where(const Engine::Node* node) { return node ? node->Path() : std::string("no node"); }

}  // namespace

// ---- message records ----------------------------------------------------------------------

std::unique_ptr<StageActorSimplify::MsgRecord> StageActorSimplify::MsgRecord::Allocate(std::string name,
                                                                                       MsgHandler handler) {
    auto& pool = mMsgRecordPool();
    std::unique_ptr<MsgRecord> record;
    if (pool.empty()) {
        record = std::make_unique<MsgRecord>();
    } else {
        record = std::move(pool.back());
        pool.pop_back();
    }
    // Both fields are overwritten whether the record is new or reused, so nothing of an earlier
    // registration carries over.
    record->Name = std::move(name);
    record->OnMsgReceived = std::move(handler);
    return record;
}

void StageActorSimplify::MsgRecord::Recycle(std::unique_ptr<MsgRecord> record) {
    if (!record) return;
    record->Name.clear();
    // Dropping the handler releases the record's share of the bound target, so an idle record does
    // not keep it alive.
    record->OnMsgReceived = MsgHandler();
    mMsgRecordPool().push_back(std::move(record));
}

size_t StageActorSimplify::MsgRecord::FreeCount() { return mMsgRecordPool().size(); }

// ---- lifetime -----------------------------------------------------------------------------

StageActorSimplify::StageActorSimplify() : resLoader(*this) {}

// A behaviour that never woke gets no OnDestroy; its registrations must still go with it.
StageActorSimplify::~StageActorSimplify() { RemoveAllRegistrations(); }

void StageActorSimplify::OnDestroy() {
    // The subclass hook runs while the registrations still stand, so it can still use them, and
    // anything it registers itself is removed by the next call.
    OnBeforeDestroy();
    RemoveAllRegistrations();
}

// Runs from both OnDestroy and the destructor. The second run finds an empty list and does
// nothing, unless something was registered in between.
void StageActorSimplify::RemoveAllRegistrations() {
    for (auto& record : mMsgRecorder) {
        // Must come before Recycle, which empties the name and handler that the dispatcher needs
        // to find the registration.
        MsgDispatcher::UnRegister(record->Name, record->OnMsgReceived);
        MsgRecord::Recycle(std::move(record));
    }
    // The loop has moved every record out and left null pointers behind; clearing drops them
    // before other code can dereference one.
    mMsgRecorder.clear();
}

// ---- visibility and logging ---------------------------------------------------------------

void StageActorSimplify::Show() {
    if (GetNode()) GetNode()->SetActive(true);
}

void StageActorSimplify::Hide() {
    if (GetNode()) GetNode()->SetActive(false);
}

void StageActorSimplify::LogInfo(std::string_view text) const {
    if (LogType == 1) GetRuntime().GetLog().Info(text);
}

// ---- messages -----------------------------------------------------------------------------

void StageActorSimplify::RegisterMsg(const std::string& msgName, MsgHandler handler) {
    // The dispatcher gets a copy and the record takes the original afterwards; moving first would
    // register an empty handler. Both share one bound target, so they compare equal at removal.
    MsgDispatcher::Register(msgName, handler);
    mMsgRecorder.push_back(MsgRecord::Allocate(msgName, std::move(handler)));
}

void StageActorSimplify::SendMsg(const std::string& msgName, const std::any& data) {
    MsgDispatcher::Send(msgName, data);
}

void StageActorSimplify::UnRegisterMsg(const std::string& msgName) {
    for (auto it = mMsgRecorder.begin(); it != mMsgRecorder.end();) {
        if ((*it)->Name != msgName) {
            ++it;
            continue;
        }
        // One dispatcher removal per record keeps the two lists in step: a handler registered
        // twice under the name has two records, and so is removed twice.
        MsgDispatcher::UnRegister(msgName, (*it)->OnMsgReceived);
        MsgRecord::Recycle(std::move(*it));
        // The slot is null after the move; erase closes the gap and returns the following record,
        // which is why this branch does not advance the iterator itself.
        it = mMsgRecorder.erase(it);
    }
}

void StageActorSimplify::UnRegisterMsg(const std::string& msgName, const MsgHandler& handler) {
    for (auto it = mMsgRecorder.begin(); it != mMsgRecorder.end();) {
        // Both parts must match, since one handler may be registered under several names and one
        // name may have several handlers.
        if ((*it)->Name != msgName || !((*it)->OnMsgReceived == handler)) {
            ++it;
            continue;
        }
        MsgDispatcher::UnRegister(msgName, (*it)->OnMsgReceived);
        MsgRecord::Recycle(std::move(*it));
        it = mMsgRecorder.erase(it);
    }
}

// ---- node pool and resources --------------------------------------------------------------

Engine::Node* StageActorSimplify::GetNodeFromPool(const std::string& name) {
    auto& pool = NodePool();
    auto stack = pool.find(name);
    if (stack == pool.end()) {
        // The empty stack marks the key as known, which is what RecycleToPool checks before it
        // accepts a node. It is made even if the template turns out not to exist.
        pool.emplace(name, std::vector<Engine::NodeRef>{});
    } else {
        while (!stack->second.empty()) {
            Engine::Node* idle = stack->second.back().Get();
            // Popped before the check, so handles to dead or leaving nodes are discarded for good
            // and the search goes on with the next most recently filed node.
            stack->second.pop_back();
            if (idle && !idle->IsLeaving()) return idle;
        }
    }
    const Engine::Template* original = GetGlobalTemplate(name);
    if (!original) return nullptr;
    return GetRuntime().Instantiate(original);
}

bool StageActorSimplify::RecycleToPool(Engine::Node* node) {
    if (!node) return false;
    auto& pool = NodePool();
    // The key is the node's current name, not the template it came from: a node named "Tips" fits
    // the stack "Tips", while "Tips (Clone)" finds none and is refused.
    auto stack = pool.find(node->Name());
    if (stack == pool.end()) return false;
    node->SetActive(false);
    // Only a weak handle is filed; the node stays where it is in the tree and may be destroyed
    // while idle.
    stack->second.push_back(node->Ref());
    return true;
}

bool StageActorSimplify::RecycleToPool(Transform transform) { return RecycleToPool(transform.node); }

const Engine::Template* StageActorSimplify::GetGlobalTemplate(std::string_view key) const {
    return resLoader.LoadTemplate("resources://" + std::string(key));
}

Engine::SpritePtr StageActorSimplify::GetGlobalSprite(std::string_view key) const {
    return resLoader.LoadSprite("resources://" + std::string(key));
}

// ---- text and image setters ---------------------------------------------------------------

void StageActorSimplify::SetString(Engine::Node* target, std::string_view value) {
    Put(TextOf(target), std::string(value), NodeWithoutText);
}
void StageActorSimplify::SetString(Engine::Node* target, int32_t value) {
    Put(TextOf(target), NumberText(value), NodeWithoutText);
}
void StageActorSimplify::SetString(Engine::Node* target, double value) {
    // The double overload drops a needless decimal point: 250.0 is shown as 250, and 2.5 as 2.5.
    Put(TextOf(target), NumberText(value), NodeWithoutText);
}
void StageActorSimplify::SetString(Transform target, std::string_view value) {
    Put(TextOf(target.node), std::string(value), TransformWithoutText);
}
void StageActorSimplify::SetString(Transform target, int32_t value) {
    Put(TextOf(target.node), NumberText(value), TransformWithoutText);
}
void StageActorSimplify::SetString(Transform target, double value) {
    Put(TextOf(target.node), NumberText(value), TransformWithoutText);
}
void StageActorSimplify::SetString(Engine::Text* target, std::string_view value) {
    Put(target, std::string(value), NoText);
}
void StageActorSimplify::SetString(Engine::Text* target, int32_t value) { Put(target, NumberText(value), NoText); }
void StageActorSimplify::SetString(Engine::Text* target, double value) { Put(target, NumberText(value), NoText); }

void StageActorSimplify::SetImage(Engine::Node* node, Engine::SpritePtr sprite) {
    PutSprite(node ? node->GetComponent<Engine::Image>() : nullptr, std::move(sprite), Where(node));
}

void StageActorSimplify::SetImage(Engine::Image* image, Engine::SpritePtr sprite) {
    PutSprite(image, std::move(sprite), "no image element");
}

void StageActorSimplify::LoadSetImage(Engine::Node* node, std::string_view path) {
    auto* runtime = Engine::Runtime::CurrentOrNull();
    // Being static, this has no node to ask for a runtime. When none is current, a null sprite is
    // passed on and replaces the one the image shows.
    SetImage(node, runtime ? runtime->LoadSprite(path) : nullptr);
}

void StageActorSimplify::LoadSetImage(Engine::Image* image, std::string_view path) {
    auto* runtime = Engine::Runtime::CurrentOrNull();
    SetImage(image, runtime ? runtime->LoadSprite(path) : nullptr);
}

// ---- timed moves --------------------------------------------------------------------------

void StageActorSimplify::TL_TransCTimeF(Transform mainBody, Transform target, float time,
                                        std::function<void()> callback) {
    // Checked here as well as in StartMove because the next error message reads mainBody's path.
    if (!mainBody.node) {
        GetRuntime().GetLog().Error(NothingToMove);
        return;
    }
    if (!target.node) {
        GetRuntime().GetLog().Error("TL_TransCTimeF of " + mainBody.node->Path() +
                                    " without a target transform; pass the node to move to, or a position.");
        return;
    }
    // The target's position is read once, now; if the target moves later, the slide still ends at
    // the old place.
    StartMove(mainBody.node, target.node->Position(), time, std::move(callback));
}

void StageActorSimplify::TL_TransCTimeF(Transform mainBody, Engine::Vec3 target, float time,
                                        std::function<void()> callback) {
    StartMove(mainBody.node, target, time, std::move(callback));
}

void StageActorSimplify::TL_TransCTimeF(Engine::Node* mainBody, Transform target, float time,
                                        std::function<void()> callback) {
    // The explicit Transform selects the overload that checks the target; a null body is reported
    // there.
    TL_TransCTimeF(Transform(mainBody), target, time, std::move(callback));
}

void StageActorSimplify::TL_TransCTimeF(Engine::Node* mainBody, Engine::Vec3 target, float time,
                                        std::function<void()> callback) {
    StartMove(mainBody, target, time, std::move(callback));
}

// Every timed move ends up here. On each early return the callback is dropped without being
// called, so callers must not count on it when a move could not start.
void StageActorSimplify::StartMove(Engine::Node* body, Engine::Vec3 target, float time,
                                   std::function<void()> callback) {
    if (!body) {
        GetRuntime().GetLog().Error(NothingToMove);
        return;
    }
    // Fetched only after the body check, so a refused move leaves no mover copy in the scene.
    Engine::Node* mover = GetNodeFromPool(std::string(MoverTemplate));
    if (!mover) return;  // the engine has said which template is missing
    auto* move = mover->GetComponent<TL_TransCTime>();
    if (!move) {
        GetRuntime().GetLog().Error(
            "The template \"TL_TransCTime\" has no TL_TransCTime behaviour; register it with "
            "Lumenkit::RegisterFrameworkTemplates.");
        // The copy cannot move anything, and without this it would stay in the scene after each
        // failed call.
        GetRuntime().Destroy(mover);
        return;
    }
    // This only stores the move; the body is first placed by the mover's own Update, so the mover
    // has to be active for the slide to run and the callback to come.
    move->InitPfb(Transform(body), target, time, std::move(callback));
}

}  // namespace Lumenkit
