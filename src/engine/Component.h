#pragma once
// Base of everything attached to a node. Plain components (Text, Image, Light…) are data
// the front end draws; scripted ones derive from Behaviour.
#include <cstdint>
#include <memory>
#include <string>

#include "Handles.h"

namespace Engine {

class Node;
class Runtime;

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Node* GetNode() const { return node; }
    Runtime& GetRuntime() const;

    // A disabled behaviour is not stepped and gets OnDisable; for plain components it is the
    // on/off switch the front end honours (a light that is off).
    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled and on a node that is active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Order of AddComponent calls across the runtime; behaviours wake and step in this order.
    uint64_t CreationId() const { return creationId; }
    // The class name, for log lines ("Lumenkit::Tips").
    std::string TypeName() const;

    template <class T>
    T* GetComponent() const;

private:
    friend class Node;
    friend class Runtime;
    friend class Scheduler;
    template <class T>
    friend class ComponentRef;

    Node* node = nullptr;
    uint64_t creationId = 0;
    bool enabled = true;
    std::shared_ptr<Component* const> token;
};

template <class T>
ComponentRef<T>::ComponentRef(T* component) {
    if (component) token = static_cast<Component*>(component)->token;
}

}  // namespace Engine
