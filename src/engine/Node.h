#pragma once
// A node of the scene tree: name, parent, ordered children, active flag, transform, an
// optional canvas rect, and owned components. Nodes are owned by the tree (made by
// Runtime::CreateNode or Node::CreateChild, removed by Runtime::Destroy); game code keeps raw
// pointers within a frame and NodeRef across frames.
//
// World transform: position = parent's position + parent's rotation applied to (parent's
// scale * local position); rotations compose; scales multiply per axis. A canvas node (one
// with a rect) derives its local x and y from its rect inside the parent's rect; a root
// canvas's parent rect is the screen, so canvas world positions are screen pixels (origin
// bottom left). A rect under a node without a rect lays out in a zero-size parent at that
// node's origin, unless it is marked screenSpace: then it lays out in the screen too.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Component.h"
#include "Handles.h"
#include "Math.h"
#include "RectTransform.h"

namespace Engine {

class Runtime;

class Node {
public:
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Runtime& GetRuntime() const { return runtime; }
    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    // Names from the root down, joined by '/': "GameRoot/Canvas/TipsCtt".
    std::string Path() const;
    NodeRef Ref() const { return NodeRef(token); }

    // Hierarchy.
    Node* Parent() const { return parent; }
    Node* Root();
    int ChildCount() const { return static_cast<int>(children.size()); }
    Node* Child(int index) const;  // nullptr outside 0..ChildCount()-1
    // First direct child of that name, active or not.
    Node* FindChild(std::string_view childName) const;
    // Relative path of child names ("a/b/c"), active or not; empty path: this node.
    Node* Find(std::string_view path) const;
    Node* CreateChild(std::string childName);
    // False, with an error line, when the new parent is this node or under it, or either is
    // being destroyed. keepWorld keeps the world position, rotation and scale.
    bool SetParent(Node* newParent, bool keepWorld = false);
    // True when ancestor is a proper ancestor of this node.
    bool IsUnder(const Node* ancestor) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);  // clamped to the valid range
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // Activity.
    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    void SetActive(bool value);
    // Keeps the node's whole tree (from its root) across scene loads.
    void DontDestroyOnLoad();
    bool SurvivesLoads() const;
    void Destroy();
    // Marked by Destroy, or being removed right now.
    bool IsDestroyed() const { return destroyMarked || dying; }
    // This node or an ancestor is destroyed.
    bool IsLeaving() const;

    // Local transform.
    Vec3 LocalPosition() const;
    void SetLocalPosition(Vec3 value);
    Vec3 LocalEulerAngles() const { return localEuler; }
    void SetLocalEulerAngles(Vec3 degrees) { localEuler = degrees; }
    Quat LocalRotation() const { return Quat::FromEuler(localEuler); }
    void SetLocalRotation(Quat rotation) { localEuler = rotation.ToEuler(); }
    Vec3 LocalScale() const { return localScale; }
    void SetLocalScale(Vec3 value) { localScale = value; }

    // World transform.
    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Quat Rotation() const;
    void SetRotation(Quat world);
    Vec3 EulerAngles() const { return Rotation().ToEuler(); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::FromEuler(degrees)); }
    Vec3 LossyScale() const;
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 Forward() const { return Rotation().Rotate(Vec3::Forward()); }

    // Canvas rect.
    RectTransform* GetRect() { return rect ? &*rect : nullptr; }
    const RectTransform* GetRect() const { return rect ? &*rect : nullptr; }
    // Gives the node a rect (keeping its current local position) and returns it.
    RectTransform& AddRect();
    // The rect on screen, in pixels with the origin at the bottom left; scale is applied,
    // rotation is not. A node without a rect is a zero-size rect at its position.
    Engine::Rect ScreenRect() const;

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from Engine::Component");
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components)
            if (auto* match = dynamic_cast<T*>(c.get())) return match;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : components)
            if (auto* match = dynamic_cast<T*>(c.get())) found.push_back(match);
        return found;
    }
    // This node first, then its descendants depth first; inactive nodes only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy) return nullptr;
        if (auto* own = GetComponent<T>()) return own;
        for (const auto& child : children)
            if (auto* found = child->GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectInChildren(found, includeInactive);
        return found;
    }
    // This node first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent)
            if (auto* found = n->GetComponent<T>()) return found;
        return nullptr;
    }
    int ComponentCount() const { return static_cast<int>(components.size()); }
    Component* ComponentAt(int index) const;

private:
    friend class Runtime;
    friend class Component;
    Node(Runtime& runtime, std::string name);
    void Attach(std::unique_ptr<Component> component);
    // The parent's rect size and pivot that this node's rect lays out in.
    void ParentFrame(Vec2& size, Vec2& pivot) const;
    template <class T>
    void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy) return;
        for (const auto& c : components)
            if (auto* match = dynamic_cast<T*>(c.get())) found.push_back(match);
        for (const auto& child : children) child->CollectInChildren(found, includeInactive);
    }

    Runtime& runtime;
    std::string name;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<Component>> components;
    bool activeSelf = true;
    bool activeInHierarchy = true;
    bool survivesLoads = false;  // meaningful on roots
    bool destroyMarked = false;
    bool dying = false;
    Vec3 localPosition;  // for a canvas node only z is used; x and y come from the rect
    Vec3 localEuler;
    Vec3 localScale = Vec3::One();
    std::optional<RectTransform> rect;
    std::shared_ptr<Node* const> token;
};

template <class T>
T* Component::GetComponent() const {
    return node ? node->GetComponent<T>() : nullptr;
}

}  // namespace Engine
