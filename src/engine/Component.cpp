/*
 * Implements what components share, namely finding their runtime, switching on and off and naming
 * themselves, and the part of Behaviour that schedules work. Delay and StartSequence both pass
 * through CanSchedule before handing the work to the runtime's scheduler along with the current
 * frame count and game time.
 */
#include "Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "Behaviour.h"
#include "Log.h"
#include "Node.h"
#include "Runtime.h"
#include "Scheduler.h"

namespace Engine {

Component::~Component() = default;

// A component not yet attached to a node falls back to the current runtime.
Runtime& Component::GetRuntime() const { return node ? node->GetRuntime() : Runtime::Current(); }

void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    // Only behaviours have hooks to bring in line with the new flag; plain components just keep
    // it. Setting the same value again returns above, so no hook can run twice for it.
    if (auto* behaviour = dynamic_cast<Behaviour*>(this); behaviour && node)
        node->GetRuntime().SyncBehaviour(*behaviour);
}

bool Component::IsActiveAndEnabled() const { return enabled && node && node->ActiveInHierarchy() && !node->dying; }

std::string Component::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

bool Behaviour::CanSchedule(const char* what) const {
    if (!destroyed && IsActiveAndEnabled() && !GetNode()->IsLeaving()) return true;
    GetRuntime().GetLog().Warning(std::string(what) + " on " + TypeName() + " at " +
                                  (GetNode() ? GetNode()->Path() : std::string("no node")) +
                                  " dropped: the behaviour is not enabled and active; show its node first.");
    return false;
}

DelayId Behaviour::Delay(float seconds, std::function<void()> callback) {
    // 0 is the id of no delay, which CancelDelay ignores, so callers may store and cancel a
    // refused delay without checking.
    if (!callback || !CanSchedule("Delay")) return 0;
    Runtime& runtime = GetRuntime();
    return runtime.scheduler->AddDelay(*this, seconds, std::move(callback), runtime.time.frameCount, runtime.time.time);
}

void Behaviour::CancelDelay(DelayId id) {
    if (id != 0 && GetNode()) GetRuntime().scheduler->Cancel(id);
}

SequenceHandle Behaviour::StartSequence(Sequence sequence) {
    if (!CanSchedule("StartSequence")) return {};
    Runtime& runtime = GetRuntime();
    return runtime.scheduler->Start(*this, std::move(sequence), runtime.time.frameCount, runtime.time.time);
}

}  // namespace Engine
