/*
 * Implements the scene tree's lookups, reordering and transforms. Only local values are stored;
 * world position, rotation and scale are worked out on each call by recursing through the parents,
 * and world setters convert back into the parent's space. A node with a rect takes its local x and
 * y from the layout instead, which in turn needs the parent's size. Root nodes are listed in the
 * runtime, which also carries out creation, moves between lists, activity updates and destruction.
 */
#include "Node.h"

#include <algorithm>

#include "Log.h"
#include "Runtime.h"

namespace Engine {

Node::Node(Runtime& runtime, std::string name)
    : runtime(runtime), name(std::move(name)), token(std::make_shared<Node* const>(this)) {}

Node::~Node() = default;

std::string Node::Path() const {
    if (!parent) return name;
    return parent->Path() + "/" + name;
}

Node* Node::Root() {
    Node* n = this;
    while (n->parent) n = n->parent;
    return n;
}

// The range check comes before the cast, since a negative index would become a huge size_t.
Node* Node::Child(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children[static_cast<size_t>(index)].get();
}

Node* Node::FindChild(std::string_view childName) const {
    for (const auto& child : children)
        if (child->name == childName) return child.get();
    return nullptr;
}

// "a//b/" is read as a, an empty part, then b. A missing child makes at null, which ends the loop
// and is returned.
Node* Node::Find(std::string_view path) const {
    const Node* at = this;
    while (at && !path.empty()) {
        auto slash = path.find('/');
        auto part = path.substr(0, slash);
        // Without the npos case, npos + 1 would wrap to 0 and the last part would be looked up
        // again below itself.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty()) continue;  // tolerate "a//b" and a trailing '/'
        at = at->FindChild(part);
    }
    return const_cast<Node*>(at);
}

Node* Node::CreateChild(std::string childName) { return runtime.CreateNode(std::move(childName), this); }

bool Node::IsUnder(const Node* ancestor) const {
    for (const Node* n = parent; n; n = n->parent)
        if (n == ancestor) return true;
    return false;
}

bool Node::SetParent(Node* newParent, bool keepWorld) {
    if (newParent == parent) return true;
    // IsUnder leaves out the node itself, hence the separate test. A cycle would make upward walks
    // such as Root() run forever.
    if (newParent == this || (newParent && newParent->IsUnder(this))) {
        runtime.GetLog().Error("SetParent refused: " + Path() + " cannot go under its own descendant " +
                               newParent->Path() + "; move the descendant out first.");
        return false;
    }
    if (dying || (newParent && newParent->dying)) {
        runtime.GetLog().Error("SetParent refused: " + Path() + " is being removed; create a new node instead.");
        return false;
    }
    // Read before the move, because these values depend on the old parent chain.
    Vec3 worldPosition = Position();
    Quat worldRotation = Rotation();
    Vec3 worldScale = LossyScale();
    runtime.PutIn(runtime.TakeOut(*this), newParent);
    if (keepWorld) {
        SetRotation(worldRotation);
        // The local scale is the world scale divided by the new parent's: 6 under a parent of 2
        // gives 3. An axis where the parent's scale is 0 takes the world value undivided.
        localScale = SafeDivide(worldScale, parent ? parent->LossyScale() : Vec3::One());
        SetPosition(worldPosition);
    }
    runtime.RefreshActivity(*this);
    return true;
}

int Node::SiblingIndex() const {
    const auto& list = parent ? parent->children : runtime.roots;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void Node::SetSiblingIndex(int index) {
    auto& list = parent ? parent->children : runtime.roots;
    int from = SiblingIndex();
    if (from < 0) return;
    // The node was found, so the list has at least one entry and the clamp range is valid.
    int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from == to) return;
    // Ownership is moved out first so that erase removes an empty slot, not the node. The target
    // index counts after removal: in A, B, C, moving A to 2 leaves B, C, and inserting at 2 gives
    // B, C, A.
    auto owned = std::move(list[static_cast<size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(owned));
}

void Node::SetAsLastSibling() {
    const auto& list = parent ? parent->children : runtime.roots;
    SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

void Node::SetActive(bool value) {
    if (activeSelf == value) return;
    activeSelf = value;
    runtime.RefreshActivity(*this);
}

// The flag sits on the current root, and SurvivesLoads asks the root at the time of the call, so a
// node moved to another tree follows that tree's flag.
void Node::DontDestroyOnLoad() { Root()->survivesLoads = true; }

bool Node::SurvivesLoads() const {
    const Node* n = this;
    while (n->parent) n = n->parent;
    return n->survivesLoads;
}

void Node::Destroy() { runtime.Destroy(this); }

bool Node::IsLeaving() const {
    for (const Node* n = this; n; n = n->parent)
        if (n->IsDestroyed()) return true;
    return false;
}

void Node::ParentFrame(Vec2& size, Vec2& pivot) const {
    if (!parent || (rect && rect->screenSpace)) {
        size = {static_cast<float>(runtime.ScreenWidth()), static_cast<float>(runtime.ScreenHeight())};
        pivot = {0, 0};  // the screen's origin is its lower-left corner
    } else if (const RectTransform* parentRect = parent->GetRect()) {
        // The parent's size may depend on its own parent's, so the recursion climbs until it meets
        // the screen or a parent without a rect. The pivot from that level is not needed.
        Vec2 grand;
        Vec2 grandPivot;
        parent->ParentFrame(grand, grandPivot);
        size = parentRect->Size(grand);
        pivot = parentRect->pivot;
    } else {
        size = {0, 0};
        pivot = {0, 0};
    }
}

Vec3 Node::LocalPosition() const {
    if (!rect) return localPosition;
    Vec2 size;
    Vec2 pivot;
    ParentFrame(size, pivot);
    Vec2 at = rect->PivotInParent(size, pivot);
    return {at.x, at.y, localPosition.z};
}

void Node::SetLocalPosition(Vec3 value) {
    if (rect) {
        Vec2 size;
        Vec2 pivot;
        ParentFrame(size, pivot);
        Vec2 at = rect->PivotInParent(size, pivot);
        // Shifts the anchor offset by the distance still missing: from (10, 20) to (15, 20) adds
        // (5, 0). Anchors, size and pivot are left alone.
        rect->anchoredPosition = rect->anchoredPosition + (Vec2{value.x, value.y} - at);
    }
    localPosition = value;
}

Vec3 Node::Position() const {
    if (!parent) return LocalPosition();
    return parent->TransformPoint(LocalPosition());
}

void Node::SetPosition(Vec3 world) { SetLocalPosition(parent ? parent->InverseTransformPoint(world) : world); }

Quat Node::Rotation() const {
    Quat local = LocalRotation();
    return parent ? parent->Rotation() * local : local;
}

// World rotation is parent * local, so the parent's inverse goes on the left; quaternion products
// do not commute.
void Node::SetRotation(Quat world) { SetLocalRotation(parent ? parent->Rotation().Inverse() * world : world); }

Vec3 Node::LossyScale() const { return parent ? Engine::Scale(parent->LossyScale(), localScale) : localScale; }

// Scales, rotates, then moves: with position (10, 0, 0), a yaw of 90 and scale 2, local (0, 0, 1)
// becomes (0, 0, 2), then (2, 0, 0), then (12, 0, 0).
Vec3 Node::TransformPoint(Vec3 local) const {
    return Position() + Rotation().Rotate(Engine::Scale(LossyScale(), local));
}

// Undoes TransformPoint's steps in reverse order; an axis with zero scale is left undivided.
Vec3 Node::InverseTransformPoint(Vec3 world) const {
    return SafeDivide(Rotation().Inverse().Rotate(world - Position()), LossyScale());
}

// A node that already has a rect gets it back unchanged.
RectTransform& Node::AddRect() {
    if (!rect) {
        Vec3 keep = localPosition;
        rect.emplace();
        SetLocalPosition(keep);
    }
    return *rect;
}

Engine::Rect Node::ScreenRect() const {
    Vec3 at = Position();
    if (!rect) return {at.x, at.y, 0, 0};
    Vec2 parentSize;
    Vec2 parentPivot;
    ParentFrame(parentSize, parentPivot);
    Vec2 size = rect->Size(parentSize);
    Vec3 scale = LossyScale();
    float width = size.x * scale.x;
    float height = size.y * scale.y;
    // Position() is the pivot point, so the corner lies pivot * size before it: at (100, 50) with
    // pivot (0.5, 0.5) and a scaled size of 40 by 20, the corner is (80, 40).
    return {at.x - rect->pivot.x * width, at.y - rect->pivot.y * height, width, height};
}

Component* Node::ComponentAt(int index) const {
    if (index < 0 || index >= ComponentCount()) return nullptr;
    return components[static_cast<size_t>(index)].get();
}

void Node::Attach(std::unique_ptr<Component> component) { runtime.Attach(*this, std::move(component)); }

}  // namespace Engine
