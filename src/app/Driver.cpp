/*
 * Plays a script of commands against a running game, one line at a time. Run reads the lines,
 * RunLine parses each and Execute carries it out, mostly through one method per verb; an empty
 * string means success, and any other text is the reason that stops the script. Game time moves
 * only through StepFrame, which also notices when the game asks to quit. That sets the shared
 * `quit` flag, which ends the frame loops and then the script. Commands that show something write
 * one line to the output.
 */
#include "app/Driver.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>
#include <variant>
#include <vector>

#include "cloud/DataInterface.h"
#include "common/BuildingConfig.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/InputField.h"
#include "engine/Prefs.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "village/CameraSmooth.h"
#include "village/ResSvc.h"

namespace App {
namespace {

// Where the game puts its tips; each tip is a child node carrying a text.
constexpr const char* TipsContainerPath = "GameRoot/Canvas/TipsCtt";

// Six significant digits, the stream's default: 0.5 prints as "0.5" and 1234567 as "1.23457e+06".
// A stream of its own keeps the result free of any format set on the output.
std::string FormatFloat(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace

// A frame time that is zero, negative or not a number becomes 1/60 s, since Wait and Drag divide
// by it.
Driver::Driver(Engine::Runtime& runtime, float frameSeconds, DriverHooks hooks)
    : runtime(runtime), frameSeconds(frameSeconds > 0 ? frameSeconds : 1.0f / 60), hooks(std::move(hooks)) {}

void Driver::StepFrame() {
    if (hooks.beforeFrame) hooks.beforeFrame();
    runtime.Step(frameSeconds);
    if (hooks.afterFrame) hooks.afterFrame();
    // Looked at after the hook, so the frame in which the game quits still gets its afterFrame
    // call.
    if (runtime.GetApp().QuitRequested()) quit = true;
}

DriverOutcome Driver::Run(std::istream& script, std::ostream& output, std::ostream& errors) {
    std::string line;
    int lineNumber = 0;
    // `quit` is tested first, so no further line is taken from the script once it is set.
    while (!quit && std::getline(script, line)) {
        // Lines count from 1, and each line read counts, whether or not it holds a command.
        const std::string failure = RunLine(line, ++lineNumber, output);
        // Flushed after each line, so a program reading the output sees an answer before the next
        // command runs.
        output.flush();
        if (!failure.empty()) {
            errors << failure << '\n';
            return DriverOutcome::Failed;
        }
    }
    // A failing line has returned above, so a quit is reported only when the last line run had no
    // error.
    return quit ? DriverOutcome::Quit : DriverOutcome::Finished;
}

std::string Driver::RunLine(const std::string& line, int lineNumber, std::ostream& output) {
    const ParsedLine parsed = ParseDriverLine(line);
    std::string why = parsed.error;
    // A line with neither an error nor a command does nothing and counts as success.
    if (why.empty() && parsed.command) why = Execute(*parsed.command, output);
    if (why.empty()) return "";
    return "line " + std::to_string(lineNumber) + ": " + why;
}

// Returns the bare reason; RunLine puts the line's number before it.
std::string Driver::Execute(const DriverCommand& command, std::ostream& output) {
    switch (command.verb) {
        case DriverVerb::Frames:
            // May stop early: once the game has quit, the remaining frames are dropped and the
            // command still succeeds.
            for (int i = 0; i < command.count && !quit; ++i) StepFrame();
            return "";
        case DriverVerb::Wait: {
            // Counted in frames so that a paused game (time scale 0) cannot hang the script.
            const double frames = std::ceil(command.seconds / frameSeconds - 1e-6);
            // The bound keeps the cast to long below within range. The test is written as a
            // negation so that a value that is not a number is refused as well.
            constexpr double maxFrames = 1e8;
            if (!(frames <= maxFrames)) return "wait is more than 100000000 frames at this frame time";
            for (long i = 0; i < static_cast<long>(frames) && !quit; ++i) StepFrame();
            return "";
        }
        case DriverVerb::Press:
            return Press(command.target, command.count);
        case DriverVerb::Type:
            return Type(command.target, command.text);
        case DriverVerb::Key:
            return Key(command.target);
        case DriverVerb::Text:
            return ShowText(command.target, output);
        case DriverVerb::Active:
            return ShowActive(command.target, output);
        case DriverVerb::Drawn:
            return ShowDrawn(command.target, output);
        case DriverVerb::Tips:
            return ShowTips(output);
        case DriverVerb::Buttons:
            return ShowButtons(output);
        case DriverVerb::Db:
            return ShowDatabase(command.target, output);
        case DriverVerb::Prefs:
            return ShowPreference(command.target, output);
        case DriverVerb::Befriend:
            return Befriend(command.target);
        case DriverVerb::Raid:
            return Raid(command.target, command.count);
        case DriverVerb::Camera:
            return ShowCamera(output);
        case DriverVerb::Where:
            return ShowWhere(command.target, output);
        case DriverVerb::Clock: {
            // Record times are whole seconds in 64 bits; the clock stays within years 0 to 9999.
            constexpr double lastSecond = 253402300799.0;  // 9999-12-31 23:59:59 UTC
            // Checked before the clock moves, so a refused step leaves it unchanged. The negated
            // comparison also refuses a sum that is not a number.
            if (!(runtime.GetClock().UtcSecondsPrecise() + command.seconds <= lastSecond)) {
                return "clock would move past the year 9999";
            }
            runtime.GetClock().Advance(command.seconds);
            return "";
        }
        case DriverVerb::Pause:
            // Focus goes before the pause starts, and Resume undoes the two in the opposite order.
            // Neither command runs a frame.
            runtime.NotifyFocus(false);
            runtime.NotifyPause(true);
            return "";
        case DriverVerb::Resume:
            runtime.NotifyPause(false);
            runtime.NotifyFocus(true);
            return "";
        case DriverVerb::Screenshot: {
            if (!hooks.screenshot) return "screenshots need the desktop renderer, which this build does not have";
            return hooks.screenshot(command.target);
        }
        case DriverVerb::Quit:
            quit = true;
            return "";
        case DriverVerb::Click:
            Click(command.from);
            return "";
        // Two full clicks in a row take four frames, with the button seen as released between
        // them.
        case DriverVerb::DoubleClick:
            Click(command.from);
            Click(command.from);
            return "";
        case DriverVerb::Drag:
            Drag(command.from, command.to, command.seconds);
            return "";
    }
    return "unknown command";
}

// Script points count y from the top, the engine from the bottom: on a screen 1080 high, a y of
// 100 becomes 980. A pointer hook, when set, receives the event in place of the engine's input.
void Driver::Pointer(PointerEvent event, DriverPoint at) {
    const float x = at.x;
    const float y = static_cast<float>(runtime.ScreenHeight()) - at.y;
    if (hooks.pointer) {
        hooks.pointer(event, x, y);
        return;
    }
    Engine::Input& input = runtime.GetInput();
    input.SetMousePosition({x, y});
    // A move changes only the position, so a button held down during a drag stays down.
    if (event != PointerEvent::Move) input.SetMouseButton(0, event == PointerEvent::Down);
}

// Down and up a frame apart, then a frame for what the click set off.
void Driver::Click(DriverPoint at) {
    Pointer(PointerEvent::Move, at);
    Pointer(PointerEvent::Down, at);
    StepFrame();
    Pointer(PointerEvent::Up, at);
    StepFrame();
}

// Pressed at `from`, moved a step every frame for `seconds` of frames, released at `to`.
void Driver::Drag(DriverPoint from, DriverPoint to, double seconds) {
    // Rounded up, with a millionth taken off so that a tiny rounding error above a whole number
    // adds no frame. With frames of 0.25 s, 0.6 s gives 2.4 and so 3 steps; 0 s still gives one
    // step, which also keeps the division below from being by zero.
    const long steps = std::max(1L, static_cast<long>(std::ceil(seconds / frameSeconds - 1e-6)));
    Pointer(PointerEvent::Move, from);
    Pointer(PointerEvent::Down, from);
    // A frame with the button down at `from`, so the game sees the press before the first
    // movement.
    StepFrame();
    for (long i = 1; i <= steps && !quit; ++i) {
        // Runs from 1/steps to exactly 1, so the last move lands on `to`: with 4 steps the pointer
        // goes through a quarter, a half, three quarters and the end.
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        Pointer(PointerEvent::Move, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        StepFrame();
    }
    // Reached even when the game quits during the drag, so the button is not left held down.
    Pointer(PointerEvent::Up, to);
    StepFrame();
}

// `index` counts from 0 among the clickable buttons bound to the operation, in the order the
// runtime lists them. The click happens within this call and no frame follows, so a script that
// needs later effects has to run frames itself.
std::string Driver::Press(const std::string& operation, int index) {
    std::vector<Engine::Button*> clickable;
    bool boundButNotClickable = false;
    for (Engine::Button* button : runtime.FindObjectsOfType<Engine::Button>()) {
        if (!button->onClick.IsBoundTo(operation)) continue;
        if (button->CanClick()) {
            clickable.push_back(button);
        } else {
            // Remembered only for the error text, to tell a button that exists but cannot be
            // clicked from one that is missing.
            boundButNotClickable = true;
        }
    }
    if (index >= static_cast<int>(clickable.size())) {
        if (clickable.empty() && boundButNotClickable)
            return "the button bound to " + operation + " is not interactable";
        if (clickable.empty()) return "no active button is bound to " + operation;
        return "only " + std::to_string(clickable.size()) + " active, interactable buttons are bound to " + operation;
    }
    clickable[static_cast<size_t>(index)]->Click();
    return "";
}

// Takes the first usable field with the handler on either of its two events; further matches are
// left alone. No frame is run.
std::string Driver::Type(const std::string& handler, const std::string& text) {
    for (Engine::InputField* field : runtime.FindObjectsOfType<Engine::InputField>()) {
        if (!field->IsActiveAndEnabled() || !field->interactable) continue;
        if (!field->onValueChanged.IsBoundTo(handler) && !field->onEndEdit.IsBoundTo(handler)) continue;
        // The text goes in before the edit ends, so an end-of-edit handler finds the new text in
        // the field.
        field->SetTextAndNotify(text);
        field->EndEdit();
        return "";
    }
    return "no active input field is bound to " + handler;
}

std::string Driver::Key(const std::string& name) {
    const Engine::KeyCode key = Engine::KeyCodeFromName(name);
    if (key == Engine::KeyCode::None) return "unknown key '" + name + "' (try BackQuote, Keypad0..Keypad9, A..Z)";
    runtime.GetInput().PressKey(key);
    // One frame with the key down, so that code polling the input can see it. The release gets no
    // frame of its own here.
    StepFrame();
    runtime.GetInput().ReleaseKey(key);
    return "";
}

std::string Driver::ShowText(const std::string& path, std::ostream& output) {
    Engine::Node* node = runtime.FindByPath(path, true);
    if (!node) return "no node at " + path;
    // A text component is preferred when the node has both it and an input field.
    if (auto* text = node->GetComponent<Engine::Text>()) {
        output << text->text << '\n';
        return "";
    }
    if (auto* field = node->GetComponent<Engine::InputField>()) {
        // A password field shows only asterisks, as many as the stored string has bytes, so a
        // script can check that something was typed without printing it.
        output << (field->IsPassword() ? std::string(field->GetText().size(), '*') : field->GetText()) << '\n';
        return "";
    }
    return "the node at " + path + " shows no text";
}

std::string Driver::ShowActive(const std::string& path, std::ostream& output) {
    Engine::Node* node = runtime.FindByPath(path, true);
    if (!node) return "no node at " + path;
    output << (node->ActiveInHierarchy() ? "true" : "false") << '\n';
    return "";
}

std::string Driver::ShowDrawn(const std::string& path, std::ostream& output) {
    Engine::Node* node = runtime.FindByPath(path, true);
    if (!node) return "no node at " + path;
    const auto* image = node->GetComponent<Engine::Image>();
    // Stricter than ShowActive: a node whose image is switched off counts as not drawn. A node
    // without an image is judged by its activity alone.
    output << (node->ActiveInHierarchy() && (!image || image->Enabled()) ? "true" : "false") << '\n';
    return "";
}

// Joins the visible tips as "first | second". With no tips, or no container in this scene, it
// prints an empty line and still succeeds.
std::string Driver::ShowTips(std::ostream& output) {
    std::string joined;
    if (Engine::Node* container = runtime.FindByPath(TipsContainerPath)) {
        for (int i = 0; i < container->ChildCount(); ++i) {
            Engine::Node* tip = container->Child(i);
            // Tips that are hidden or already being destroyed are left out.
            if (!tip->ActiveInHierarchy() || tip->IsDestroyed()) continue;
            auto* text = tip->GetComponentInChildren<Engine::Text>();
            if (!text) continue;
            if (!joined.empty()) joined += " | ";
            joined += text->text;
        }
    }
    output << joined << '\n';
    return "";
}

std::string Driver::ShowButtons(std::ostream& output) {
    // In the order press counts them; "OP*N" when N buttons share an operation.
    std::vector<std::pair<std::string, int>> operations;
    // Uses the same listing and the same CanClick test as Press, so "OP*3" means that Press takes
    // the indexes 0 to 2 for OP.
    for (Engine::Button* button : runtime.FindObjectsOfType<Engine::Button>()) {
        if (!button->CanClick()) continue;
        // A button bound to several operations is counted under each of them.
        for (const std::string& name : button->onClick.Bindings()) {
            // A linear search in a vector keeps the operations in the order they were first met,
            // which a sorted map would lose.
            auto known =
                std::find_if(operations.begin(), operations.end(), [&](const auto& op) { return op.first == name; });
            if (known == operations.end()) {
                operations.emplace_back(name, 1);
            } else {
                ++known->second;
            }
        }
    }
    std::string line;
    for (const auto& [name, count] : operations) {
        if (!line.empty()) line += ' ';
        line += count > 1 ? name + "*" + std::to_string(count) : name;
    }
    output << line << '\n';
    return "";
}

// Success means only that the request was handed over; its outcome is not reported here.
std::string Driver::Befriend(const std::string& playerName) {
    DataInterface* data = DataInterface::instance();
    if (!data || !data->playerId) return "befriend needs a signed-in player";
    data->InviteFriendsByEmail(playerName);
    return "";
}

// What a raid's hit on building `slot` writes, as the game's own hit does but without the visit
// (nothing is paid into the purse): the friend's record as this game holds it, with one shield
// used, or the building damaged and the coins its configuration row prices taken.
std::string Driver::Raid(const std::string& friendId, int slot) {
    DataInterface* data = DataInterface::instance();
    std::shared_ptr<PlayerData> cached = data ? data->GetPlayerData(friendId) : nullptr;
    if (!cached) return "no record of " + friendId + " has arrived here; befriend the player first";
    // The changes are made on a new record, which is handed to SetPlayerData at the end.
    auto raided = std::make_shared<PlayerData>(*cached);
    // A shield takes the whole hit: no building is damaged and no coins are taken.
    if (raided->shield > 0) {
        raided->shield -= 1;
    } else {
        Building* building = nullptr;
        // Looks in the first area only. A missing list or a slot past its end leaves `building`
        // null, and a negative slot does so too, because it becomes a huge number when cast to
        // size_t.
        if (raided->areas && !raided->areas->empty() && (*raided->areas)[0].buildings &&
            static_cast<size_t>(slot) < (*raided->areas)[0].buildings->size())
            building = &(*(*raided->areas)[0].buildings)[static_cast<size_t>(slot)];
        if (!building) return "the friend's village has no building " + std::to_string(slot);
        // Raised before the price is looked up, because the row is chosen by the brokenness after
        // the hit: a building at 0 is priced by the row at index 1, or by the last row if there
        // are fewer.
        building->brokenness += 1;
        const ResSvc* svc = ResSvc::Instance();
        const std::vector<BuildingCfgPtr> rows = svc ? svc->GetBldCfgByPos(0, slot) : std::vector<BuildingCfgPtr>{};
        // Without rows for the slot the hit takes no coins, though the building is still damaged.
        // The emptiness test must come first, since RaidRowIndex needs at least one row.
        const int32_t coins =
            rows.empty() ? 0
                         : Common::RaidCoinsOf(rows[Common::RaidRowIndex(rows.size(), building->brokenness)]->coinCost);
        // Kept whole and never below zero: 1000.7 coins less 45 leaves 955, and 30 less 45 leaves
        // 0.
        raided->coin = std::max(0.0, std::trunc(raided->coin - coins));
    }
    data->SetPlayerData(friendId, raided);
    return "";
}

std::string Driver::ShowDatabase(const std::string& path, std::ostream& output) {
    // Database access comes only from the hook; without it the command fails instead of printing
    // an empty answer.
    if (!hooks.readDatabase) return "this game has no database to read";
    std::string error;
    const auto json = hooks.readDatabase(path, error);
    if (!json) return "db cannot read " + path + ": " + (error.empty() ? "no reason given" : error);
    output << *json << '\n';
    return "";
}

// Prints the position's x, y and z and then the rotation about x, separated by spaces, with "
// moving" added while a CameraSmooth on the same node has a move running.
std::string Driver::ShowCamera(std::ostream& output) {
    const Engine::Camera* camera = runtime.MainCamera();
    if (!camera) return "this scene has no main camera";
    const Engine::Node& node = *camera->GetNode();
    const Engine::Vec3 at = node.Position();
    output << FormatFloat(at.x) << ' ' << FormatFloat(at.y) << ' ' << FormatFloat(at.z) << ' '
           << FormatFloat(node.LocalEulerAngles().x);
    const auto* smooth = node.GetComponent<CameraSmooth>();
    if (smooth && smooth->RunningMove() != CameraSmooth::Move::None) output << " moving";
    output << '\n';
    return "";
}

// In the script's canvas points (origin top left), so that a click or a finger can go there.
std::string Driver::ShowWhere(const std::string& path, std::ostream& output) {
    // The refusals below go from missing to off the canvas to hidden, so a script never gets a
    // point for a node that is not shown.
    Engine::Node* node = runtime.FindByPath(path, true);
    if (!node) return "no node at " + path;
    if (!node->GetRect()) return "the node at " + path + " is not on the canvas";
    if (!node->ActiveInHierarchy()) return "the node at " + path + " is not shown";
    const Engine::Vec2 centre = node->ScreenRect().Center();
    // The reverse of the flip in Pointer: on a screen 1080 high, a centre at 980 prints as 100,
    // which Click turns back into 980.
    output << FormatFloat(centre.x) << ' ' << FormatFloat(static_cast<float>(runtime.ScreenHeight()) - centre.y)
           << '\n';
    return "";
}

// A key that is not there is no error: it prints "(absent)", so a script can check that a
// preference was never stored.
std::string Driver::ShowPreference(const std::string& key, std::ostream& output) {
    auto& prefs = runtime.GetPrefs();
    if (const auto value = prefs.Get(key)) {
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // Chosen at compile time for each type the preference can hold; only floats need
                // the fixed formatting, and other types print as they are.
                if constexpr (std::is_same_v<V, float>) {
                    output << FormatFloat(v);
                } else {
                    output << v;
                }
            },
            *value);
        output << '\n';
        return "";
    }
    // Credentials are never shown: the driver only says that one is stored.
    output << (prefs.Protected().Get(key) ? "(protected)" : "(absent)") << '\n';
    return "";
}

}  // namespace App
