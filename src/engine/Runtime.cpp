/*
 * Drives a tree of nodes and the behaviours on them, one frame per Step, and changes scenes by
 * tearing down roots and running a builder. Attach enters a behaviour in a creation-ordered list
 * and in the unwoken map; SyncBehaviour then moves it through Awake, OnEnable and OnDisable
 * whenever its node or the build state allows. While buildDepth is above zero first waking is held
 * back, and WakePending catches up when the outermost build ends. Destroy only marks a node;
 * DestroyNow later runs the hooks, unregisters the behaviours and frees the subtree. Unregister
 * leaves null slots so that loops by index stay valid until CompactBehaviours closes the gaps.
 */
#include "Runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "App.h"
#include "Camera.h"
#include "Clock.h"
#include "CompletionQueue.h"
#include "GameLog.h"
#include "Guard.h"
#include "ImageDownload.h"
#include "Input.h"
#include "Log.h"
#include "Prefs.h"
#include "Random.h"
#include "Resources.h"
#include "Scheduler.h"
#include "Sprite.h"
#include "WebCamera.h"
#include "common/DataFolder.h"

namespace Engine {

namespace {

// The newest living runtime, or null. Each runtime keeps the one it displaced in previous, so
// nested runtimes unwind like a stack.
Runtime* current = nullptr;

// Every comparison with NaN is false, so seconds < 0 alone would let it through and it would then
// stick in the accumulated times.
float Sanitized(float seconds) { return std::isnan(seconds) || seconds < 0 ? 0.0f : seconds; }

}  // namespace

std::filesystem::path DefaultAssetsFolder() { return Common::FindDataFolder("assets").folder; }

// With no runtime alive, messages go to a process-wide log on standard error. The static
// initializer runs once, at the first call that needs it.
Log& GameLog() {
    if (current) return current->GetLog();
    // Never destroyed: a worker thread may still report while the process exits.
    static Log* const orphaned = [] {
        auto* log = new Log;
        log->AddSink(StandardErrorSink());
        return log;
    }();
    return *orphaned;
}

void ReportListenerError(std::string_view listenerName, std::string_view what) {
    GameLog().Error("Exception in listener \"" + std::string(listenerName) + "\": " + std::string(what) +
                    " (the other listeners still ran; fix the listener)");
}

// Members are initialized in the order the header declares them, not the order written here. The
// log has to come first because prefs, app, resources and scheduler are handed *log, and
// completions must precede imageDownload, which takes a reference to it.
Runtime::Runtime(RuntimeOptions options)
    : log(std::make_unique<Log>()),
      clock(std::make_unique<Clock>()),
      random(options.seed ? std::make_unique<Random>(*options.seed) : std::make_unique<Random>()),
      prefs(std::make_unique<Prefs>(options.profileFolder, *log)),
      input(std::make_unique<Input>()),
      app(std::make_unique<App>(options.versionText ? std::move(*options.versionText) : App::BuildVersionText(),
                                options.profileFolder, *log)),
      webCamera(std::make_unique<WebCamera>()),
      completions(std::make_unique<CompletionQueue>()),
      imageDownload(std::make_unique<ImageDownload>(*completions)),
      resources(std::make_unique<Resources>(options.assetsFolder, *log)),
      scheduler(std::make_unique<Scheduler>(*log)),
      screenWidth(std::max(1, options.screenWidth)),
      screenHeight(std::max(1, options.screenHeight)) {
    if (options.logToStandardError) logSink = log->AddSink(StandardErrorSink());
    if (current)
        log->Warning("A second Runtime was created while one lives; Current() names the newer one until it ends.");
    previous = current;
    current = this;
}

Runtime::~Runtime() {
    // Game code's OnDestroy may still reach the services and Current() here.
    pendingDestroy.clear();
    // A scene still waiting to load is dropped; only Step would have served it.
    requestedScene.reset();
    // Hooks may create nodes while the tree goes; a few rounds catch those, the rest go quietly.
    for (int round = 0; round < 8 && !roots.empty(); ++round) {
        // DestroyNow edits roots, so the round works from a separate list of references. Roots go
        // last to first, and the check on each reference skips one that a hook has already caused
        // to go.
        std::vector<NodeRef> leaving;
        for (auto& root : roots) leaving.push_back(root->Ref());
        for (auto it = leaving.rbegin(); it != leaving.rend(); ++it)
            if (Node* n = it->Get(); n && !n->dying) DestroyNow(*n);
    }
    roots.clear();
    if (current == this) current = previous;
    // The sink is removed last, so errors from hooks during the teardown above still reach
    // standard error.
    if (logSink) log->RemoveSink(logSink);
}

Runtime& Runtime::Current() {
    if (!current) {
        std::fprintf(stderr, "error: Engine::Runtime::Current() called with no runtime alive; create one first.\n");
        std::abort();
    }
    return *current;
}

Runtime* Runtime::CurrentOrNull() { return current; }

// ---- frame loop -------------------------------------------------------------------------

void Runtime::Step(float deltaSeconds) {
    // A nested Step would advance time and run the phases again while the outer loops are halfway
    // through their lists.
    if (inFrame) {
        log->Error("Runtime::Step called from inside a frame; ignored. Step only from the main loop.");
        return;
    }
    inFrame = true;

    // (1) Game time. A frozen clock still counts frames, so "next frame" delays run.
    float dt = Sanitized(deltaSeconds);
    // The count rises before any phase runs, because the scheduler only runs entries whose frame
    // number is lower than the current one.
    time.frameCount += 1;
    time.unscaledDeltaTime = dt;
    time.unscaledTime += dt;
    // With dt 0.02 and a timeScale of 0.5, deltaTime is 0.01: time grows by 0.01 while
    // unscaledTime grows by 0.02.
    time.deltaTime = dt * time.timeScale;
    time.time += time.deltaTime;

    // (2) Completions handed over from other threads, in arrival order.
    completions->RunPending([this](const std::string& error) {
        log->Error("A queued completion failed: " + error + " (fix the handler that threw)");
    });

    // (3) Start, once, for every behaviour enabled and active at this point; behaviours
    // created by a Start are appended and started in this same pass.
    for (size_t i = 0; i < behaviours.size(); ++i) {
        Behaviour* b = behaviours[i];
        // Null marks a removed behaviour. One that is not live is passed over without being
        // marked, so it gets its Start in a later frame, once it is enabled and active.
        if (!b || b->started || !b->live) continue;
        // Set before the call, so a Start that fails is not tried again next frame.
        b->started = true;
        CallHook(*b, "Start", [b] { b->Start(); });
    }

    // (4) Update, in creation order; behaviours made during this phase wait for their Start.
    const size_t stepped = behaviours.size();
    for (size_t i = 0; i < stepped; ++i) {
        Behaviour* b = behaviours[i];
        // Checked per behaviour rather than once up front, since an earlier Update may have
        // switched this one off. Runtime::Destroy only marks a node, so it does not by itself stop
        // Updates in this phase.
        if (!b || !b->started || !b->live) continue;
        CallHook(*b, "Update", [b] { b->Update(); });
    }

    // (5) Delayed calls and sequence steps that are due.
    scheduler->RunDue(time.frameCount, time.time);

    // (6) Nodes destroyed this frame leave the tree; destroying more in OnDestroy is handled
    // in further rounds, within reason.
    for (int round = 0; round < 16 && !pendingDestroy.empty(); ++round) {
        // Taking the list away lets OnDestroy hooks add to an empty one, which the next round
        // handles. The clear is needed because a moved-from vector has no guaranteed content.
        // Whatever is left after 16 rounds stays queued for the next frame.
        auto marked = std::move(pendingDestroy);
        pendingDestroy.clear();
        for (auto& ref : marked)
            if (Node* node = ref.Get(); node && !node->dying) DestroyNow(*node);
    }

    // (7) The requested scene replaces the current one.
    if (requestedScene) {
        // The request is taken and cleared before the builder runs, so a LoadScene call made by
        // the builder or by a teardown hook is kept for the next frame. Moving the string out does
        // not empty the optional, hence the reset.
        std::string name = std::move(*requestedScene);
        requestedScene.reset();
        TearDownScene();
        RunSceneBuilder(name);
    }

    input->EndFrame();
    // Compacting changes the slots of behaviours, so it waits until the loops over them in this
    // frame are over.
    CompactBehaviours();
    inFrame = false;
}

// A refused scale leaves the one in force untouched: after SetTimeScale(2), SetTimeScale(-1) keeps
// 2.
void Runtime::SetTimeScale(float scale) {
    if (std::isnan(scale) || scale < 0) {
        log->Warning("SetTimeScale ignored a negative or undefined scale; use 0 to freeze game time.");
        return;
    }
    time.timeScale = scale;
}

void Runtime::SetScreenSize(int width, int height) {
    screenWidth = std::max(1, width);
    screenHeight = std::max(1, height);
}

// Reaches each behaviour that has woken, including disabled ones, since awake is tested and not
// live. The count is fixed first, so behaviours added by a hook miss this notification.
void Runtime::NotifyAll(const char* hook, const std::function<void(Behaviour&)>& call) {
    const size_t count = behaviours.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = behaviours[i];
        if (!b || !b->awake || b->destroyed) continue;
        CallHook(*b, hook, [&] { call(*b); });
    }
}

void Runtime::NotifyFocus(bool hasFocus) {
    NotifyAll("OnApplicationFocus", [hasFocus](Behaviour& b) { b.OnApplicationFocus(hasFocus); });
}

void Runtime::NotifyPause(bool paused) {
    NotifyAll("OnApplicationPause", [paused](Behaviour& b) { b.OnApplicationPause(paused); });
}

void Runtime::NotifyQuit() {
    NotifyAll("OnApplicationQuit", [](Behaviour& b) { b.OnApplicationQuit(); });
}

// Runs one hook under a guard and counts how deep hooks are nested. LoadSceneImmediately reads
// hookDepth, because hooks also run outside Step, for example from NotifyAll or from an Awake
// during Attach. The label is a lambda, so the node path is not put together before the call.
template <class Fn>
void Runtime::CallHook(Behaviour& behaviour, const char* hook, Fn&& fn) {
    ++hookDepth;
    GuardedCall(
        *log,
        [&] {
            return behaviour.TypeName() + "." + hook + " on " +
                   (behaviour.GetNode() ? behaviour.GetNode()->Path() : std::string("?"));
        },
        std::forward<Fn>(fn));
    --hookDepth;
}

// ---- tree -------------------------------------------------------------------------------

Node* Runtime::CreateNode(std::string name, Node* parent) {
    // DestroyNow has already listed the subtree it is removing; a node added now would miss that
    // list.
    if (parent && parent->dying) {
        log->Error("CreateNode refused under " + parent->Path() + ", which is being removed.");
        return nullptr;
    }
    std::unique_ptr<Node> owned(new Node(*this, std::move(name)));
    Node* node = owned.get();
    PutIn(std::move(owned), parent);
    // Under an inactive parent the new node starts inactive too, and behaviours attached to it
    // stay unwoken until RefreshActivity turns it on.
    node->activeInHierarchy = parent ? parent->activeInHierarchy : true;
    return node;
}

Node* Runtime::RootAt(int index) const {
    if (index < 0 || index >= RootCount()) return nullptr;
    return roots[static_cast<size_t>(index)].get();
}

// Unlinks the node and hands its ownership to the caller; dropping the result frees the whole
// subtree. The node must be in its parent's children, or in roots when it has no parent, because
// the search result is used unchecked. Activity is not recomputed here or in PutIn.
std::unique_ptr<Node> Runtime::TakeOut(Node& node) {
    auto& list = node.parent ? node.parent->children : roots;
    auto at = std::find_if(list.begin(), list.end(), [&](const auto& n) { return n.get() == &node; });
    std::unique_ptr<Node> owned = std::move(*at);
    list.erase(at);
    node.parent = nullptr;
    return owned;
}

void Runtime::PutIn(std::unique_ptr<Node> node, Node* parent) {
    node->parent = parent;
    (parent ? parent->children : roots).push_back(std::move(node));
}

// destroyMarked keeps a node from being queued twice. Called between frames, the removal waits for
// phase 6 of the next Step.
void Runtime::Destroy(Node* node) {
    if (!node || node->destroyMarked || node->dying) return;
    node->destroyMarked = true;
    pendingDestroy.push_back(node->Ref());
}

// An inactive node cuts off its whole subtree. The loops use indexes and read the size again each
// time, so a visit may append children or roots, which are then visited as well; removing nodes
// during a visit would shift the ones still to come.
void Runtime::ForEachNode(const std::function<void(Node&)>& visit, bool includeInactive) const {
    std::function<void(Node&)> walk = [&](Node& n) {
        if (!includeInactive && !n.activeInHierarchy) return;
        visit(n);
        for (size_t i = 0; i < n.children.size(); ++i) walk(*n.children[i]);
    };
    for (size_t i = 0; i < roots.size(); ++i) walk(*roots[i]);
}

Node* Runtime::FindByName(std::string_view name, bool includeInactive) const {
    std::function<Node*(Node&)> walk = [&](Node& n) -> Node* {
        if (!includeInactive && !n.activeInHierarchy) return nullptr;
        // The node is compared before its children, so a parent wins over a descendant of the same
        // name.
        if (n.name == name) return &n;
        for (auto& child : n.children)
            if (Node* found = walk(*child)) return found;
        return nullptr;
    };
    for (auto& root : roots)
        if (Node* found = walk(*root)) return found;
    return nullptr;
}

Node* Runtime::FindByPath(std::string_view path, bool includeInactive) const {
    std::vector<std::string_view> parts;
    // Splits on slashes and drops empty parts, so "/A//B/" is searched as A, then B. The parts are
    // views into the caller's path and are used only during this call.
    while (!path.empty()) {
        auto slash = path.find('/');
        auto part = path.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    if (parts.empty()) return nullptr;
    // Several siblings may share a name; try each before giving up.
    std::function<Node*(const std::vector<std::unique_ptr<Node>>&, size_t)> walk =
        [&](const std::vector<std::unique_ptr<Node>>& list, size_t depth) -> Node* {
        for (auto& n : list) {
            if (n->name != parts[depth] || (!includeInactive && !n->activeInHierarchy)) continue;
            if (depth + 1 == parts.size()) return n.get();
            if (Node* found = walk(n->children, depth + 1)) return found;
        }
        return nullptr;
    };
    return walk(roots, 0);
}

void Runtime::Build(const std::function<void()>& builder) {
    ++buildDepth;
    GuardedCall(
        *log, [] { return std::string("a builder"); }, builder);
    // Runs whether or not the builder failed: what it made before failing stays in the tree and
    // wakes. Instantiate differs and removes a half-built copy.
    if (--buildDepth == 0) WakePending();
}

// ---- lifecycle --------------------------------------------------------------------------

void Runtime::Attach(Node& node, std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->node = &node;
    c->creationId = nextCreationId++;
    // The component holds the token, and others such as the scheduler keep weak references to it,
    // so they can tell when the component has gone.
    c->token = std::make_shared<Component* const>(c);
    node.components.push_back(std::move(component));
    auto* behaviour = dynamic_cast<Behaviour*>(c);
    if (!behaviour) return;
    // Remembering the slot lets Unregister clear it without a search.
    behaviour->stepIndex = behaviours.size();
    behaviours.push_back(behaviour);
    unwoken.emplace(c->creationId, behaviour);
    // Outside a build, Awake and OnEnable may run right here, before Attach returns.
    if (buildDepth == 0) SyncBehaviour(*behaviour);
}

// Recomputes activeInHierarchy for a subtree from activeSelf and the parent's state. All flags are
// written first and hooks run only afterwards, so no hook sees a half-updated subtree.
void Runtime::RefreshActivity(Node& top) {
    bool now = top.activeSelf && (top.parent ? top.parent->activeInHierarchy : true);
    if (now == top.activeInHierarchy) return;
    std::vector<Behaviour*> affected;
    std::function<void(Node&, bool)> walk = [&](Node& n, bool parentActive) {
        bool active = n.activeSelf && parentActive;
        if (active == n.activeInHierarchy) return;  // its subtree keeps its state too
        n.activeInHierarchy = active;
        for (auto& c : n.components)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) affected.push_back(b);
        for (auto& child : n.children) walk(*child, active);
    };
    walk(top, top.parent ? top.parent->activeInHierarchy : true);
    // The walk collects in tree order, which differs from creation order once nodes are moved or
    // components are added late.
    std::sort(affected.begin(), affected.end(),
              [](const Behaviour* a, const Behaviour* b) { return a->creationId < b->creationId; });
    // Hooks may change activity again or add behaviours; each sync reads the state as it is then.
    std::vector<ComponentRef<Behaviour>> refs(affected.begin(), affected.end());
    for (auto& ref : refs)
        if (Behaviour* b = ref.Get()) SyncBehaviour(*b);
}

// Brings a behaviour's awake and live flags in line with its present state, calling the hook for
// each change. Flags are set before their hooks, so a nested sync does not repeat a hook: if
// OnEnable disables its own behaviour, the nested sync finds live set and runs OnDisable once.
// Calling this with nothing to change runs no hook.
void Runtime::SyncBehaviour(Behaviour& b) {
    if (b.destroyed) return;
    // A lambda rather than a stored value, because Awake may change the answer before the tests
    // below.
    auto wanted = [&] { return b.enabled && b.node->activeInHierarchy && !b.node->dying; };
    // Scheduler entries carry the epoch at which they were made and are dropped on any mismatch.
    // Switching off a live behaviour raises it twice, which does no harm since only equality is
    // tested.
    if (!wanted()) ++b.timerEpoch;  // drops its delays and sequences, also before it woke
    if (!b.awake) {
        // Enabled is not asked here: a disabled behaviour on an active node gets Awake but no
        // OnEnable. A build holds back only this first waking; behaviours already awake are still
        // enabled and disabled during it.
        if (buildDepth > 0 || !b.node->activeInHierarchy || b.node->dying) return;
        b.awake = true;
        unwoken.erase(b.creationId);
        CallHook(b, "Awake", [&b] { b.Awake(); });
        if (b.destroyed) return;
    }
    if (wanted() && !b.live) {
        b.live = true;
        CallHook(b, "OnEnable", [&b] { b.OnEnable(); });
    } else if (!wanted() && b.live) {
        b.live = false;
        ++b.timerEpoch;
        CallHook(b, "OnDisable", [&b] { b.OnDisable(); });
    }
}

// Wakes, in creation order, the behaviours held back by a build. They are copied out first because
// SyncBehaviour erases from unwoken and hooks may add to it. Those on inactive nodes stay in the
// map until RefreshActivity reaches them.
void Runtime::WakePending() {
    std::vector<ComponentRef<Behaviour>> waiting;
    for (auto& [id, b] : unwoken)
        if (b->node->activeInHierarchy) waiting.emplace_back(b);
    for (auto& ref : waiting)
        if (Behaviour* b = ref.Get()) SyncBehaviour(*b);
}

void Runtime::Unregister(Behaviour& b) {
    b.destroyed = true;
    unwoken.erase(b.creationId);
    // The slot must still hold this behaviour, so a second call neither clears another's slot nor
    // counts the removal twice.
    if (b.stepIndex < behaviours.size() && behaviours[b.stepIndex] == &b) {
        behaviours[b.stepIndex] = nullptr;
        ++removedBehaviours;
    }
}

void Runtime::CompactBehaviours() {
    // Rebuilds only when more than half the slots are null: of 10 slots, 5 removed leaves the list
    // alone and 6 compacts it.
    if (removedBehaviours * 2 <= behaviours.size()) return;
    // Keeps the remaining order, and with it the order of Start and Update. Each stepIndex must
    // then be renumbered, or Unregister would miss the slot and leave a dangling pointer.
    std::erase(behaviours, nullptr);
    for (size_t i = 0; i < behaviours.size(); ++i) behaviours[i]->stepIndex = i;
    removedBehaviours = 0;
}

// Removes a subtree at once, running hooks on children before parents. Callers check that top is
// not already dying.
void Runtime::DestroyNow(Node& top) {
    std::vector<Node*> order;  // children before parents
    std::function<void(Node&)> collect = [&](Node& n) {
        // The whole subtree is marked before the first hook runs, so CreateNode refuses to add
        // below it and SyncBehaviour wakes nothing in it.
        n.dying = true;
        for (auto& child : n.children) collect(*child);
        order.push_back(&n);
    };
    collect(top);
    for (Node* n : order) {
        // The size is read again each time because a hook may attach another component to this
        // node.
        for (size_t i = 0; i < n->components.size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(n->components[i].get());
            if (!b || b->destroyed) continue;
            if (b->live) {
                b->live = false;
                ++b->timerEpoch;
                CallHook(*b, "OnDisable", [b] { b->OnDisable(); });
            }
            // A behaviour that never woke gets no OnDestroy, so OnDestroy is always preceded by
            // Awake.
            if (b->awake) CallHook(*b, "OnDestroy", [b] { b->OnDestroy(); });
            Unregister(*b);
        }
    }
    // Whatever hooks attached meanwhile goes without hooks: it never woke.
    std::function<void(Node&)> release = [&](Node& n) {
        for (auto& c : n.components)
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->destroyed) Unregister(*b);
        for (auto& child : n.children) release(*child);
    };
    // Must come before the subtree is freed, since behaviours and unwoken hold raw pointers into
    // it.
    release(top);
    TakeOut(top);  // the returned owner frees the subtree here
}

// ---- scenes -----------------------------------------------------------------------------

void Runtime::RegisterScene(std::string name, SceneBuilder builder) {
    if (!builder) {
        log->Error("RegisterScene(\"" + name + "\") without a builder ignored; pass the function that builds it.");
        return;
    }
    // Registering a name again replaces its builder.
    scenes[std::move(name)] = std::move(builder);
}

bool Runtime::HasScene(std::string_view name) const { return scenes.find(name) != scenes.end(); }

bool Runtime::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        log->Error("LoadScene(\"" + name + "\"): no such scene; register it with RegisterScene first.");
        return false;
    }
    requestedScene = name;
    return true;
}

bool Runtime::LoadSceneImmediately(const std::string& name) {
    // Tearing down at once could free the very behaviour whose hook is making the call.
    if (inFrame || hookDepth > 0) {
        log->Error("LoadSceneImmediately(\"" + name + "\") refused inside a frame; use LoadScene.");
        return false;
    }
    if (!HasScene(name)) {
        log->Error("LoadSceneImmediately(\"" + name + "\"): no such scene; register it with RegisterScene first.");
        return false;
    }
    TearDownScene();
    RunSceneBuilder(name);
    return true;
}

// Only the flag on a root counts; a child's flag does not save it from going with its root. The
// flag is read again before removal, so a hook may still keep a root. Roots created by hooks
// during the teardown are not in the list and carry over into the next scene.
void Runtime::TearDownScene() {
    std::vector<NodeRef> leaving;
    for (auto& root : roots)
        if (!root->survivesLoads) leaving.push_back(root->Ref());
    for (auto& ref : leaving)
        if (Node* n = ref.Get(); n && !n->dying && !n->survivesLoads) DestroyNow(*n);
}

void Runtime::RunSceneBuilder(const std::string& name) {
    auto found = scenes.find(name);
    if (found == scenes.end()) return;
    // Set first, so the builder already sees the new scene's name.
    activeScene = name;
    SceneBuilder builder = found->second;  // a builder may register scenes
    ++buildDepth;
    GuardedCall(
        *log, [&] { return "the builder of scene \"" + name + "\""; }, [&] { builder(*this); });
    if (--buildDepth == 0) WakePending();
}

// ---- templates --------------------------------------------------------------------------

void Runtime::RegisterTemplate(std::string path, Template::Builder builder) {
    if (!builder) {
        log->Error("RegisterTemplate(\"" + path +
                   "\") without a builder ignored; pass the function that fills a copy.");
        return;
    }
    // The copy's name is the last part of the path: "ui/Popup" gives "Popup", and a path without a
    // slash is used whole.
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    templates[path] = Template{path, std::move(name), std::move(builder)};
}

const Template* Runtime::LoadTemplate(std::string_view path) {
    constexpr std::string_view scheme = "resources://";
    if (path.starts_with(scheme)) path.remove_prefix(scheme.size());
    auto found = templates.find(path);
    if (found == templates.end()) {
        log->Warning("Template \"" + std::string(path) + "\" not found; register it with RegisterTemplate.");
        return nullptr;
    }
    return &found->second;
}

Node* Runtime::Instantiate(std::string_view path, Node* parent) { return Instantiate(LoadTemplate(path), parent); }

Node* Runtime::Instantiate(const Template* original, Node* parent) {
    if (!original) return nullptr;
    Template copy = *original;  // the builder may register templates
    Node* root = CreateNode(copy.name + " (Clone)", parent);
    if (!root) return nullptr;
    // Held back so that the copy's behaviours wake only after the builder has finished filling it.
    ++buildDepth;
    bool built = GuardedCall(
        *log, [&] { return "the builder of template \"" + copy.path + "\""; }, [&] { copy.builder(*root); });
    --buildDepth;
    if (!built) {
        // Half a copy is worse than none; its behaviours never woke, so no hooks run.
        DestroyNow(*root);
        root = nullptr;
    }
    // Needed after a failure too: the builder may have attached behaviours outside the copy, and
    // they would otherwise keep waiting.
    if (buildDepth == 0) WakePending();
    return root;
}

// ---- resources --------------------------------------------------------------------------

std::optional<std::string> Runtime::LoadText(std::string_view path) { return resources->LoadText(path); }

SpritePtr Runtime::LoadSprite(std::string_view path) { return resources->LoadSprite(path); }

std::vector<SpritePtr> Runtime::LoadAllSprites(std::string_view folder) { return resources->LoadAllSprites(folder); }

size_t Runtime::PendingTimers() const { return scheduler->PendingCount(); }

// ---- audio and camera -------------------------------------------------------------------

void Runtime::SetMasterVolume(float volume) {
    // std::clamp returns NaN unchanged, so it is turned into silence first.
    masterVolume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

Camera* Runtime::MainCamera() const {
    // An explicitly chosen camera is returned even when it is disabled or its node is inactive;
    // those tests apply only to the search below.
    if (Camera* chosen = mainCamera.Get(); chosen && !chosen->GetNode()->IsDestroyed()) return chosen;
    // Walks the whole active tree on each call without a chosen camera.
    for (Camera* camera : FindObjectsOfType<Camera>())
        if (camera->isMain && camera->Enabled()) return camera;
    return nullptr;
}

void Runtime::SetMainCamera(Camera* camera) { mainCamera = ComponentRef<Camera>(camera); }

}  // namespace Engine
