/*
 * Routes a named message to the handlers listed under it in one process-wide map. The first
 * Register for a name creates its list, and Send walks a copy of that list. UnRegister takes out
 * one handler at a time and leaves the entry, while UnRegisterAll and ResetForTests erase entries
 * whole.
 */
#include "framework/MsgDispatcher.h"

#include <map>
#include <vector>

namespace Lumenkit {
namespace {

using HandlerLists = std::map<std::string, std::vector<MsgHandler>, std::less<>>;

// Made on first use; cleared only between tests.
HandlerLists& mRegisteredMsgs() {
    static HandlerLists lists;
    return lists;
}

struct Idle {
    void Receive(const std::any&) {}
};

}  // namespace

const MsgHandler& MsgDispatcher::DoNothing() {
    static Idle idle;
    // The handler keeps a bare pointer to idle, so idle has to be static as well.
    static const MsgHandler handler(&idle, &Idle::Receive);
    return handler;
}

void MsgDispatcher::Register(const std::string& msgName, MsgHandler handler) {
    auto& lists = mRegisteredMsgs();
    auto entry = lists.find(msgName);
    // The first registration under a name therefore gives a HandlerCount of 2.
    if (entry == lists.end()) entry = lists.emplace(msgName, std::vector<MsgHandler>{DoNothing()}).first;
    entry->second.push_back(std::move(handler));
}

void MsgDispatcher::Send(const std::string& msgName, const std::any& data) {
    auto& lists = mRegisteredMsgs();
    auto entry = lists.find(msgName);
    if (entry == lists.end()) return;
    // A copy: handlers may register, remove or clear entries while this delivery runs.
    const std::vector<MsgHandler> snapshot = entry->second;
    // A handler removed by an earlier one in this loop is still called from the copy, so its
    // object must stay alive until the delivery ends.
    for (const MsgHandler& handler : snapshot) handler(data);
}

void MsgDispatcher::UnRegister(const std::string& msgName, const MsgHandler& handler) {
    auto& lists = mRegisteredMsgs();
    auto entry = lists.find(msgName);
    if (entry == lists.end()) return;
    auto& handlers = entry->second;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        if (*it == handler) {
            // The base of a reverse iterator lies one past its element, hence the extra step.
            // Removing A from [idle, A, B, A] erases the last A and leaves [idle, A, B].
            handlers.erase(std::next(it).base());
            return;
        }
    }
}

void MsgDispatcher::UnRegisterAll(const std::string& msgName) {
    auto& lists = mRegisteredMsgs();
    if (auto entry = lists.find(msgName); entry != lists.end()) lists.erase(entry);
}

void MsgDispatcher::ResetForTests() { mRegisteredMsgs().clear(); }

size_t MsgDispatcher::HandlerCount(std::string_view msgName) {
    auto& lists = mRegisteredMsgs();
    auto entry = lists.find(msgName);
    return entry == lists.end() ? 0 : entry->second.size();
}

}  // namespace Lumenkit
