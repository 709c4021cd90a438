#pragma once
// Who is asking. Every core request carries one; the access rules judge by it.
#include <string>

namespace Core {

struct Identity {
    std::string userId;     // empty: not signed in
    bool admin = false;     // the admin tool, and accounts with the role "admin"
    bool reviewer = false;  // reads and answers every player's quest records

    bool SignedIn() const { return admin || !userId.empty(); }

    static Identity Anonymous() { return {}; }
    static Identity User(std::string id) { return Identity{std::move(id), false, false}; }
    static Identity Admin() { return Identity{"", true, false}; }
};

}  // namespace Core
