#pragma once
// Weak handles to nodes and components: they read as null once the object has left the tree,
// so a callback that outlives its node can check before touching it.
#include <memory>

namespace Engine {

class Node;
class Component;

class NodeRef {
public:
    NodeRef() = default;
    explicit NodeRef(std::weak_ptr<Node* const> token) : token(std::move(token)) {}

    Node* Get() const {
        auto alive = token.lock();
        return alive ? *alive : nullptr;
    }
    explicit operator bool() const { return Get() != nullptr; }
    Node* operator->() const { return Get(); }

private:
    std::weak_ptr<Node* const> token;
};

template <class T>
class ComponentRef {
public:
    ComponentRef() = default;
    // Null stays null.
    ComponentRef(T* component);  // implicit: a handle stands in for the pointer it was made from

    T* Get() const {
        auto alive = token.lock();
        return alive ? static_cast<T*>(*alive) : nullptr;
    }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }

private:
    std::weak_ptr<Component* const> token;
};

}  // namespace Engine
