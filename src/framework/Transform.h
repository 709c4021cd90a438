#pragma once
// A node taken as a transform. The engine keeps the transform on the node itself; this wrapper
// lets the members that take "a transform" be told apart from those that take a node, since
// they report different errors.
namespace Engine {
class Node;
}

namespace Lumenkit {

struct Transform {
    Transform() = default;
    explicit Transform(Engine::Node* node) : node(node) {}

    Engine::Node* node = nullptr;
};

}  // namespace Lumenkit
