#pragma once
// The one engine object: the node tree, the services, game time, scenes, templates,
// resources, the master volume and the main camera. Created by the app or a test fixture
// and reached from game code through Runtime::Current(). Frame thread only; the completion
// queue is the one way in from other threads.
//
// A frame (Step):
//   1. advance game time (scaled; timeScale 0 freezes it)
//   2. run queued completions, one at a time, in arrival order
//   3. Start for behaviours that have not started
//   4. Update
//   5. due delayed calls and sequence steps
//   6. remove the nodes destroyed so far
//   7. load the requested scene
// then the frame's input edges end. The lifecycle rules are in Behaviour.h.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Behaviour.h"
#include "Handles.h"
#include "Node.h"
#include "Template.h"
#include "Time.h"

namespace Engine {

// The services live behind their own headers: include the one you use.
class App;
class Camera;
class Clock;
class CompletionQueue;
class ImageDownload;
class Input;
class Log;
class Prefs;
class Random;
class Resources;
class Scheduler;
class WebCamera;
struct Sprite;
using SpritePtr = std::shared_ptr<const Sprite>;

// The assets folder of the installed program, or of the checkout it was built in; empty when
// neither is there (Common::FindDataFolder says why).
std::filesystem::path DefaultAssetsFolder();

struct RuntimeOptions {
    // Preferences and the persistent data folder; empty keeps them in memory (tests).
    std::filesystem::path profileFolder;
    std::filesystem::path assetsFolder = DefaultAssetsFolder();
    std::optional<std::string> versionText;  // none: the version text of the build
    std::optional<uint64_t> seed;            // none: seeded from the system
    int screenWidth = 1080;
    int screenHeight = 1920;
    bool logToStandardError = false;
};

class Runtime {
public:
    using SceneBuilder = std::function<void(Runtime&)>;

    explicit Runtime(RuntimeOptions options = {});
    // Removes every node (OnDisable and OnDestroy run) before the services go.
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime alive now; calling it with none alive is a programming error and aborts.
    static Runtime& Current();
    static Runtime* CurrentOrNull();

    // Services.
    Log& GetLog() { return *log; }
    Clock& GetClock() { return *clock; }
    Random& GetRandom() { return *random; }
    Prefs& GetPrefs() { return *prefs; }
    Input& GetInput() { return *input; }
    App& GetApp() { return *app; }
    WebCamera& GetWebCamera() { return *webCamera; }
    ImageDownload& GetImageDownload() { return *imageDownload; }
    CompletionQueue& Completions() { return *completions; }
    Resources& GetResources() { return *resources; }

    // Frame loop.
    void Step(float deltaSeconds);  // negative or not a number counts as 0
    const Time& GetTime() const { return time; }
    void SetTimeScale(float scale);  // clamped to 0 or more
    bool InFrame() const { return inFrame; }
    int ScreenWidth() const { return screenWidth; }
    int ScreenHeight() const { return screenHeight; }
    void SetScreenSize(int width, int height);

    // Application notifications, delivered at once.
    void NotifyFocus(bool hasFocus);
    void NotifyPause(bool paused);
    void NotifyQuit();

    // Tree.
    Node* CreateNode(std::string name, Node* parent = nullptr);
    // Marks the node; it leaves the tree at phase 6. Null and repeated calls are ignored.
    void Destroy(Node* node);
    int RootCount() const { return static_cast<int>(roots.size()); }
    Node* RootAt(int index) const;
    // "GameRoot/Canvas/TipsCtt" from any root; by default every node on the way must be active.
    Node* FindByPath(std::string_view path, bool includeInactive = false) const;
    // First node of that name, roots in order, depth first; active nodes unless asked.
    Node* FindByName(std::string_view name, bool includeInactive = false) const;
    // Visits nodes depth first; inactive subtrees only when asked.
    void ForEachNode(const std::function<void(Node&)>& visit, bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> found;
        ForEachNode(
            [&](Node& n) {
                for (T* c : n.GetComponents<T>()) found.push_back(c);
            },
            includeInactive);
        return found;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        auto all = FindObjectsOfType<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    // Runs a builder with waking held back until the outermost build ends (see Behaviour.h).
    void Build(const std::function<void()>& builder);

    // Scenes. LoadScene takes effect at phase 7 of the current (or next) frame: every node not
    // kept across loads is removed, then the builder runs and the new nodes wake. A second
    // request in the same frame replaces the first. False (error line) for an unknown name.
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    bool LoadScene(const std::string& name);
    // The same, at once; for start-up and tests, never from inside a frame or a hook.
    bool LoadSceneImmediately(const std::string& name);
    const std::string& ActiveSceneName() const { return activeScene; }

    // Templates. A copy is named the template's name + " (Clone)", is placed under parent (at
    // the scene root without one) in the template's own active state, and wakes at once
    // unless a build is under way. A missing template gives nullptr and a warning.
    void RegisterTemplate(std::string path, Template::Builder builder);
    const Template* LoadTemplate(std::string_view path);
    Node* Instantiate(std::string_view path, Node* parent = nullptr);
    Node* Instantiate(const Template* original, Node* parent = nullptr);

    // Resources (see Resources.h).
    std::optional<std::string> LoadText(std::string_view path);
    SpritePtr LoadSprite(std::string_view path);
    std::vector<SpritePtr> LoadAllSprites(std::string_view folder);

    // Audio: every source's volume is multiplied by this, 0 to 1.
    float MasterVolume() const { return masterVolume; }
    void SetMasterVolume(float volume);

    // The camera set here while it lives, otherwise the first enabled camera marked main on
    // an active node.
    Camera* MainCamera() const;
    void SetMainCamera(Camera* camera);

    // Counts, for tests and the driver.
    size_t PendingTimers() const;

private:
    friend class Node;
    friend class Component;
    friend class Behaviour;

    // Tree plumbing used by Node.
    void Attach(Node& node, std::unique_ptr<Component> component);
    std::unique_ptr<Node> TakeOut(Node& node);
    void PutIn(std::unique_ptr<Node> node, Node* parent);
    void RefreshActivity(Node& top);
    void SyncBehaviour(Behaviour& behaviour);
    void WakePending();
    void DestroyNow(Node& top);
    void Unregister(Behaviour& behaviour);
    void CompactBehaviours();
    void TearDownScene();
    void RunSceneBuilder(const std::string& name);
    template <class Fn>
    void CallHook(Behaviour& behaviour, const char* hook, Fn&& fn);
    void NotifyAll(const char* hook, const std::function<void(Behaviour&)>& call);

    // Services; declared first so that they outlive the tree. Never null.
    std::unique_ptr<Log> log;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Random> random;
    std::unique_ptr<Prefs> prefs;
    std::unique_ptr<Input> input;
    std::unique_ptr<App> app;
    std::unique_ptr<WebCamera> webCamera;
    std::unique_ptr<CompletionQueue> completions;
    std::unique_ptr<ImageDownload> imageDownload;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<Scheduler> scheduler;

    Time time;
    int screenWidth;
    int screenHeight;
    float masterVolume = 1;
    bool inFrame = false;
    int buildDepth = 0;
    int hookDepth = 0;
    uint64_t nextCreationId = 1;
    int logSink = 0;
    Runtime* previous = nullptr;  // Current() again once this one ends

    std::vector<std::unique_ptr<Node>> roots;
    std::vector<Behaviour*> behaviours;  // creation order; null where removed
    size_t removedBehaviours = 0;
    std::map<uint64_t, Behaviour*> unwoken;  // by creation id
    std::vector<NodeRef> pendingDestroy;
    std::map<std::string, SceneBuilder, std::less<>> scenes;
    std::optional<std::string> requestedScene;
    std::string activeScene;
    std::map<std::string, Template, std::less<>> templates;
    ComponentRef<Camera> mainCamera;
};

}  // namespace Engine
