#pragma once
// The game's notes outside the page, as the browser's notifications (page/reminders.js):
// shown only while the tab is hidden and the player allowed them; in the page the game's own
// tip is the note. The permission is asked for when the player switches a reminder on, not
// before; a refusal is kept by the page, which does not ask again.
//
// A hidden tab gets no animation frames, so the game is stepped, without time passing for
// it, every HiddenStepSeconds while hidden: the reminders watch the clock, not the frames.
namespace Engine {
class Runtime;
}

namespace Web {

inline constexpr double HiddenStepSeconds = 20;

void InstallBrowserNotifier(Engine::Runtime& runtime);
// One step of the game, no time passing, when the tab is hidden; nothing otherwise.
void StepWhileHidden(Engine::Runtime& runtime);

}  // namespace Web
