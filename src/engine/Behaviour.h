#pragma once
// Scripted component: lifecycle hooks, delayed calls and timed sequences.
//
// Lifecycle — the rules game code may rely on:
//  - Builders (scene builders, template builders, Runtime::Build) first create nodes,
//    AddComponent and set fields. When the outermost builder returns, the engine wakes the
//    new behaviours in creation order: Awake, then OnEnable if the behaviour is enabled and
//    its node is active in the hierarchy. AddComponent outside a builder wakes at once.
//  - A behaviour whose node is inactive is not woken (no Awake) until the node first becomes
//    active in the hierarchy; it then gets Awake and OnEnable during that activation.
//  - OnEnable and OnDisable run synchronously inside the call that changes the node's
//    active-in-hierarchy state (SetActive, SetParent) or the behaviour's enabled flag;
//    several behaviours affected by one call run in creation order.
//  - Start runs once, at phase 3 of the first frame that begins with the behaviour enabled
//    and active, before its first Update. Update runs at phase 4 of every frame while the
//    behaviour is enabled and active. Behaviours are stepped in creation order.
//  - Runtime::Destroy marks a node; at phase 6 it leaves the tree, children before parents,
//    and each of its behaviours gets OnDisable (if enabled) then OnDestroy. Behaviours that
//    never woke get neither. Until then the node is still found and stepped.
//  - OnApplicationFocus, OnApplicationPause and OnApplicationQuit reach every woken
//    behaviour that has not been destroyed, active or not, in creation order.
//  - An exception thrown by a hook, delayed call or sequence step is logged as an error
//    and the frame goes on.
//
// Delays and sequences belong to their behaviour: they are dropped, never to be revived,
// when the behaviour stops being enabled and active (its node is hidden, it is disabled)
// or its node (or an ancestor) is marked destroyed, even before the node leaves at phase 6.
// Scheduling one while the behaviour is not enabled and active is refused with a warning.
#include <cstdint>
#include <functional>

#include "Component.h"
#include "Sequence.h"

namespace Engine {

using DelayId = uint64_t;  // 0 is no delay

class Behaviour : public Component {
public:
    // Runs the callback once, on the first frame at which at least `seconds` of game time
    // have passed since this call; never inside this call; 0 or less: the next frame.
    // Due delays run at phase 5, in the order they were made.
    DelayId Delay(float seconds, std::function<void()> callback);
    void CancelDelay(DelayId id);
    SequenceHandle StartSequence(Sequence sequence);
    void StopSequence(SequenceHandle& handle) { handle.Stop(); }
    // Drops every pending delay and running sequence of this behaviour.
    void CancelDelaysAndSequences() { ++timerEpoch; }

    bool IsAwake() const { return awake; }
    bool IsStarted() const { return started; }
    bool IsDestroyed() const { return destroyed; }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class Runtime;
    friend class Scheduler;
    bool CanSchedule(const char* what) const;

    bool awake = false;
    bool live = false;  // OnEnable ran without its OnDisable
    bool started = false;
    bool destroyed = false;
    uint64_t timerEpoch = 0;  // raised whenever the behaviour is not enabled and active
    size_t stepIndex = 0;
};

}  // namespace Engine
