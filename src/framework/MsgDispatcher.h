#pragma once
// The process-wide table of named messages. Names compare exactly (case-sensitive). Each
// name's list starts with one shared do-nothing handler; real handlers follow in the order
// they registered. Frame thread only.
#include <any>
#include <cstddef>
#include <string>
#include <string_view>

#include "framework/MsgHandler.h"

namespace Lumenkit {

class MsgDispatcher {
public:
    MsgDispatcher() = delete;

    // The same handler may be registered more than once; each registration is called.
    static void Register(const std::string& msgName, MsgHandler handler);
    // Calls the handlers listed when the send began, in order; changes made by a handler count
    // from the next send. A handler's exception ends this delivery and reaches the caller.
    static void Send(const std::string& msgName, const std::any& data = {});
    // Removes the last registration equal to the handler; the name's entry stays.
    static void UnRegister(const std::string& msgName, const MsgHandler& handler);
    // Removes the name's entry; a later Register starts a fresh list.
    static void UnRegisterAll(const std::string& msgName);

    // Handlers listed under the name, the do-nothing one included; 0 without an entry.
    static size_t HandlerCount(std::string_view msgName);
    // The handler every list starts with.
    static const MsgHandler& DoNothing();
    // Removes every entry (tests).
    static void ResetForTests();
};

}  // namespace Lumenkit
