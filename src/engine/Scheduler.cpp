/*
 * Runs delayed calls and step sequences on behalf of behaviours, using one list of entries for
 * both. A delay is an entry with a callback; a waiting sequence is an entry that holds its run.
 * RunDue calls the due callbacks and passes due runs to Advance, which performs actions up to the
 * next wait and queues a new entry for it. Each entry keeps its owner's token and timerEpoch, and
 * is dropped unrun once they no longer match.
 */
#include "Scheduler.h"

#include <cmath>

#include "Behaviour.h"
#include "Guard.h"
#include "Node.h"

namespace Engine {

namespace {

float NonNegative(float seconds) { return std::isnan(seconds) || seconds < 0 ? 0.0f : seconds; }

std::string Describe(const std::weak_ptr<Component* const>& owner, const char* what) {
    auto alive = owner.lock();
    if (!alive) return what;
    Component* c = *alive;
    return std::string(what) + " of " + c->TypeName() + " on " + (c->GetNode() ? c->GetNode()->Path() : "?");
}

}  // namespace

Sequence& Sequence::Do(std::function<void()> action) {
    if (action) steps.push_back({false, 0, std::move(action)});
    return *this;
}

Sequence& Sequence::Wait(float seconds) {
    // A zero wait still ends the current frame's work: the next step runs in a later frame.
    steps.push_back({true, NonNegative(seconds), {}});
    return *this;
}

bool SequenceHandle::IsRunning() const {
    auto alive = run.lock();
    return alive && alive->running && Scheduler::OwnerCurrent(alive->owner, alive->epoch);
}

void SequenceHandle::Stop() {
    // Only lowers the flag. Advance sees it before its next step, and RunDue discards a waiting
    // entry.
    if (auto alive = run.lock()) alive->running = false;
}

bool Scheduler::OwnerCurrent(const std::weak_ptr<Component* const>& owner, uint64_t epoch) {
    auto alive = owner.lock();
    if (!alive) return false;
    // The cast relies on each token coming from a Behaviour, as AddDelay and Start ensure by their
    // parameter types.
    auto* behaviour = static_cast<Behaviour*>(*alive);
    return !behaviour->IsDestroyed() && behaviour->timerEpoch == epoch && !behaviour->GetNode()->IsLeaving();
}

uint64_t Scheduler::Push(Entry entry) {
    entry.id = nextId++;
    entries.push_back(std::move(entry));
    return entries.back().id;
}

uint64_t Scheduler::AddDelay(Behaviour& owner, float seconds, std::function<void()> callback, int64_t frame,
                             double now) {
    Entry entry;
    entry.owner = owner.token;
    entry.epoch = owner.timerEpoch;
    entry.frame = frame;
    entry.start = now;
    entry.wait = NonNegative(seconds);
    entry.callback = std::move(callback);
    return Push(std::move(entry));
}

void Scheduler::Cancel(uint64_t id) {
    // Marks rather than erases, because RunDue may be walking the list by index. An unknown id
    // changes nothing.
    for (auto& entry : entries)
        if (entry.id == id) entry.done = true;
}

SequenceHandle Scheduler::Start(Behaviour& owner, Sequence sequence, int64_t frame, double now) {
    auto run = std::make_shared<SequenceRun>();
    run->sequence = std::move(sequence);
    run->owner = owner.token;
    run->epoch = owner.timerEpoch;
    SequenceHandle handle(run);
    // Steps before the first wait run inside this call, so the handle may already be finished when
    // returned.
    Advance(run, frame, now);
    return handle;
}

void Scheduler::Advance(const std::shared_ptr<SequenceRun>& run, int64_t frame, double now) {
    auto& steps = run->sequence.steps;
    while (run->running && run->next < steps.size()) {
        if (!OwnerCurrent(run->owner, run->epoch)) {
            run->running = false;
            return;
        }
        auto& step = steps[run->next++];
        if (step.isWait) {
            Entry entry;
            entry.owner = run->owner;
            entry.epoch = run->epoch;
            entry.frame = frame;
            // Counts from when the step is reached, so lateness adds up: a wait due at 2.5 but
            // noticed at 2.6 starts the next one at 2.6.
            entry.start = now;
            entry.wait = step.seconds;
            entry.run = run;
            Push(std::move(entry));
            return;
        }
        auto action = step.action;  // a step may stop and restart things that touch the steps
        GuardedCall(
            log, [&] { return Describe(run->owner, "a sequence step"); }, action);
    }
    run->running = false;
}

void Scheduler::RunDue(int64_t frame, double now) {
    const size_t count = entries.size();  // entries made while running wait for a later frame
    for (size_t i = 0; i < count; ++i) {
        if (entries[i].done) continue;
        bool stale = !OwnerCurrent(entries[i].owner, entries[i].epoch) || (entries[i].run && !entries[i].run->running);
        if (stale) {
            if (entries[i].run) entries[i].run->running = false;
            entries[i].done = true;
            continue;
        }
        // An entry made in frame 10 runs in frame 11 at the earliest, even with no wait. One
        // started at 2.0 with a wait of 0.5 is due when now reaches 2.5, less Tolerance.
        bool due = entries[i].frame < frame && now - entries[i].start >= entries[i].wait - Tolerance;
        if (!due) continue;
        entries[i].done = true;
        if (auto run = std::move(entries[i].run)) {
            Advance(run, frame, now);
        } else {
            // Moved out because the callback may add entries, and growing the vector would
            // relocate the one it is stored in.
            auto callback = std::move(entries[i].callback);
            auto owner = entries[i].owner;
            GuardedCall(
                log, [&] { return Describe(owner, "a delayed call"); }, callback);
        }
    }
    std::erase_if(entries, [](const Entry& e) { return e.done; });
}

}  // namespace Engine
