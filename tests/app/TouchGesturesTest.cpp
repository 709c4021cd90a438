#include "app/web/TouchGestures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Web {
namespace {

// Writes down what the fingers came to, one word a call.
class Recorder : public GestureSink {
public:
    std::vector<std::string> calls;

    void PointerMove(Engine::Vec2 at) override { calls.push_back("move " + Point(at)); }
    void PointerButton(bool down, Engine::Vec2 at) override { calls.push_back((down ? "down " : "up ") + Point(at)); }
    void PointerCancel(Engine::Vec2 at) override { calls.push_back("cancel " + Point(at)); }
    void Zoom(int step) override { calls.push_back(step > 0 ? "closer" : "farther"); }

private:
    static std::string Point(Engine::Vec2 at) {
        return std::to_string(static_cast<int>(at.x)) + "," + std::to_string(static_cast<int>(at.y));
    }
};

using Calls = std::vector<std::string>;

TEST(TouchGesturesTest, OneFingerIsThePointer) {
    Recorder sink;
    TouchGestures fingers(sink);
    fingers.Down(7, {100, 200});
    fingers.Move(7, {150, 200});
    fingers.Up(7, {160, 210});
    EXPECT_EQ(sink.calls, (Calls{"down 100,200", "move 150,200", "up 160,210"}));
}

TEST(TouchGesturesTest, ASecondFingerTurnsThePressIntoAPinchWithoutAClick) {
    Recorder sink;
    TouchGestures fingers(sink);
    fingers.Down(1, {500, 900});
    fingers.Move(1, {500, 880});
    fingers.Down(2, {500, 1000});  // 120 apart
    // Apart to 150 (1.25 times): a step closer; 187 falls short of the next (187.5), 200 makes it.
    fingers.Move(2, {500, 1030});
    fingers.Move(2, {500, 1067});
    fingers.Move(2, {500, 1080});
    // Back together to 100: two steps farther (past 150 and 120, short of 96).
    fingers.Move(2, {500, 980});
    fingers.Up(1, {500, 880});
    // The finger left behind moves nothing; the pointer is back once every finger left.
    fingers.Move(2, {600, 980});
    fingers.Up(2, {600, 980});
    fingers.Down(3, {10, 20});
    EXPECT_EQ(sink.calls, (Calls{"down 500,900", "move 500,880", "cancel 500,880", "closer", "closer", "farther",
                                 "farther", "down 10,20"}));
}

TEST(TouchGesturesTest, ATouchTheBrowserTookBackIsNoClick) {
    Recorder sink;
    TouchGestures fingers(sink);
    fingers.Down(4, {30, 40});
    fingers.Move(4, {35, 40});
    fingers.Cancel(4);
    fingers.Up(4, {35, 40});  // already gone
    fingers.Move(9, {1, 1});  // never down
    EXPECT_EQ(sink.calls, (Calls{"down 30,40", "move 35,40", "cancel 35,40"}));
}

}  // namespace
}  // namespace Web
