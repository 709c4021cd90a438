#pragma once
// Base of every window and most scene nodes: show and hide, delayed calls on game time
// (Engine::Behaviour::Delay: dropped for good when the node is hidden or destroyed), named
// messages removed with the node, a process-wide pool of template copies, resource loads,
// text and image setters, a switchable log line and the timed-move entry points.
//
// On destruction OnBeforeDestroy runs first, then this node's message registrations are
// removed (and only this node's). Subclasses hook destruction through OnBeforeDestroy.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Handles.h"
#include "engine/Math.h"
#include "engine/Sprite.h"
#include "framework/MsgHandler.h"
#include "framework/NumberText.h"
#include "framework/ResLoader.h"
#include "framework/Transform.h"

namespace Engine {
class Image;
class Node;
class Text;
struct Template;
}  // namespace Engine

namespace Lumenkit {

class StageActorSimplify : public Engine::Behaviour {
public:
    // One message registration of a node.
    struct MsgRecord {
        std::string Name;
        MsgHandler OnMsgReceived;

        // Reuses a free record when the pool holds one.
        static std::unique_ptr<MsgRecord> Allocate(std::string name, MsgHandler handler);
        // Clears the record and files it in the pool.
        static void Recycle(std::unique_ptr<MsgRecord> record);
        static size_t FreeCount();
    };

    StageActorSimplify();
    ~StageActorSimplify() override;

    // 1: LogInfo writes; anything else: it is silent.
    int32_t LogType = 1;

    void Show();
    void Hide();
    void LogInfo(std::string_view text) const;
    template <class Number>
    requires std::is_arithmetic_v<Number>
    void LogInfo(Number value) const { LogInfo(NumberText(value)); }

    // Messages, through MsgDispatcher; registering one handler twice makes two registrations.
    void RegisterMsg(const std::string& msgName, MsgHandler handler);
    void SendMsg(const std::string& msgName, const std::any& data = {});
    // Removes every registration this node made under the name.
    void UnRegisterMsg(const std::string& msgName);
    // Removes every registration this node made under the name with an equal handler.
    void UnRegisterMsg(const std::string& msgName, const MsgHandler& handler);
    const std::vector<std::unique_ptr<MsgRecord>>& MsgRecorder() const { return mMsgRecorder; }

    // An idle node filed under the key, taken as it is (inactive); otherwise a new copy of
    // the template `name` at the scene root in the template's own active state, named as the
    // engine names copies ("Tips (Clone)"). Since a copy never bears the bare key, the pool
    // never takes copies back and every call in practice returns a new, active copy.
    // None when the template does not exist.
    Engine::Node* GetNodeFromPool(const std::string& name);
    // False, leaving the node alone, unless the pool has a stack under the node's name; then
    // deactivates and files it.
    bool RecycleToPool(Engine::Node* node);
    bool RecycleToPool(Transform transform);
    // Loads through this node's loader at "resources://" + key.
    const Engine::Template* GetGlobalTemplate(std::string_view key) const;
    Engine::SpritePtr GetGlobalSprite(std::string_view key) const;

    // Puts the value into the text element (of the node, of the transform's node, or the
    // given one); without one, changes nothing and logs the fixed error of the target's kind.
    static void SetString(Engine::Node* target, std::string_view value);
    static void SetString(Engine::Node* target, int32_t value);
    static void SetString(Engine::Node* target, double value);
    static void SetString(Transform target, std::string_view value);
    static void SetString(Transform target, int32_t value);
    static void SetString(Transform target, double value);
    static void SetString(Engine::Text* target, std::string_view value);
    static void SetString(Engine::Text* target, int32_t value);
    static void SetString(Engine::Text* target, double value);

    static void SetImage(Engine::Node* node, Engine::SpritePtr sprite);
    static void SetImage(Engine::Image* image, Engine::SpritePtr sprite);
    // Loads the sprite straight from the packaged resources (not through a node's loader).
    static void LoadSetImage(Engine::Node* node, std::string_view path);
    static void LoadSetImage(Engine::Image* image, std::string_view path);

    // Slides mainBody's local position to the target in `time` seconds of game time on a new
    // "TL_TransCTime" mover node, then calls back once (see TL_TransCTime). A transform target
    // gives its world position, applied as mainBody's local position.
    void TL_TransCTimeF(Transform mainBody, Transform target, float time, std::function<void()> callback);
    void TL_TransCTimeF(Transform mainBody, Engine::Vec3 target, float time, std::function<void()> callback);
    void TL_TransCTimeF(Engine::Node* mainBody, Transform target, float time, std::function<void()> callback);
    void TL_TransCTimeF(Engine::Node* mainBody, Engine::Vec3 target, float time, std::function<void()> callback);

protected:
    virtual void OnBeforeDestroy() = 0;
    void OnDestroy() final;

    ResLoader resLoader;

private:
    void RemoveAllRegistrations();
    void StartMove(Engine::Node* body, Engine::Vec3 target, float time, std::function<void()> callback);

    std::vector<std::unique_ptr<MsgRecord>> mMsgRecorder;
};

}  // namespace Lumenkit
