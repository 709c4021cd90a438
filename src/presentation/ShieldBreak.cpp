/*
 * Builds one timed sequence each time the node is enabled. Every step sets the nodes it touches
 * outright, and the first sets both pictures and the smoke, so a run starts right whatever an
 * earlier one left on.
 */
#include "presentation/ShieldBreak.h"

#include "engine/Node.h"
#include "engine/Sequence.h"

void ShieldBreak::OnEnable() {
    Engine::Sequence sequence;
    sequence
        .Do([this] {
            Show(0, true);
            Show(1, false);
            Smoke(false);
        })
        .Wait(IntactSeconds)
        .Do([this] {
            Show(0, false);
            Show(1, true);
            Smoke(true);
        })
        .Wait(BrokenSeconds)
        .Do([this] {
            Smoke(false);
            Show(1, false);
        });
    StartSequence(std::move(sequence));
}

// A number past the end of img or an empty entry is skipped; picture must not be negative.
void ShieldBreak::Show(int picture, bool shown) const {
    if (picture < static_cast<int>(img.size()) && img[static_cast<size_t>(picture)])
        img[static_cast<size_t>(picture)]->SetActive(shown);
}

void ShieldBreak::Smoke(bool shown) const {
    if (explosion) explosion->SetActive(shown);
}
