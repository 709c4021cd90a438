#pragma once
// A StageActorSimplify with one scene-wide instance of T, found or created on first use:
//   1. the recorded instance, while it lives;
//   2. otherwise the first T on an active node of the loaded scenes ("More than 1" warns when
//      there are several, "Already exist: <node>" when there is one);
//   3. otherwise a new T on the node named after the type (made empty if there is none),
//      kept across scene loads ("Add New Singleton <type> in Game!").
// The record is forgotten when the instance is destroyed; the next call searches again.
#include <string>

#include "engine/Handles.h"
#include "engine/Runtime.h"
#include "framework/ShortTypeName.h"
#include "framework/StageActorSimplify.h"

namespace Lumenkit {

// Out of line, so that users of singletons do not all compile the log's header.
void SingletonInfo(const std::string& text);
void SingletonWarning(const std::string& text);

template <class T>
class StageSingleton : public StageActorSimplify {
public:
    static T* Instance() {
        if (T* recorded = instance.Get(); recorded && !recorded->IsDestroyed()) return recorded;
        Engine::Runtime& runtime = Engine::Runtime::Current();
        auto found = runtime.FindObjectsOfType<T>();
        instance = Engine::ComponentRef<T>(found.empty() ? nullptr : found.front());
        if (found.size() > 1) {
            SingletonWarning("More than 1");
            return instance.Get();
        }
        if (T* one = instance.Get()) {
            SingletonInfo("Already exist: " + one->GetNode()->Name());
            return one;
        }
        const std::string typeName = ShortTypeName(typeid(T));
        Engine::Node* node = runtime.FindByName(typeName);
        if (!node) node = runtime.CreateNode(typeName);
        T* made = node->AddComponent<T>();
        instance = Engine::ComponentRef<T>(made);
        node->DontDestroyOnLoad();
        SingletonInfo("Add New Singleton " + typeName + " in Game!");
        return made;
    }

private:
    static inline Engine::ComponentRef<T> instance;
};

}  // namespace Lumenkit
