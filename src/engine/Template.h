#pragma once
// A packaged template: a registered builder that fills a fresh copy's root node.
#include <functional>
#include <string>

namespace Engine {

class Node;

struct Template {
    using Builder = std::function<void(Node& root)>;

    std::string path;  // "Prefabs/Tips"
    std::string name;  // last part of the path: "Tips"
    Builder builder;   // sets the root's children, components, fields and own active state
};

}  // namespace Engine
