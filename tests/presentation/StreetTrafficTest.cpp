// Car spawners and cars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "presentation/Car.h"
#include "presentation/CarSpawner.h"

namespace {

// The fixed seed keeps the random delays and template picks the same on every run, which the loose
// bounds below depend on to stay repeatable.
Engine::RuntimeOptions Seeded() {
    Engine::RuntimeOptions options;
    options.seed = 5;
    return options;
}

class StreetTrafficTest : public testing::Test {
protected:
    Engine::Runtime runtime{Seeded()};
    Engine::Node* street = nullptr;

    void SetUp() override {
        runtime.RegisterTemplate("Cars/Red", [](Engine::Node&) {});
        runtime.RegisterTemplate("Cars/Blue", [](Engine::Node&) {});
        street = runtime.CreateNode("Street");
        street->SetLocalPosition({3, 0, -8});
    }

    // Adds one more spawner under the street with its fields set inside Build, so its first delay
    // is already drawn from delayRange when this returns. An empty car list is allowed and is what
    // the error test uses.
    CarSpawner* Spawner(Engine::Vec2 delays, std::vector<std::string> cars = {"Cars/Red"}) {
        CarSpawner* spawner = nullptr;
        runtime.Build([&] {
            spawner = street->CreateChild("Spawner")->AddComponent<CarSpawner>();
            for (const auto& car : cars) spawner->Cars.push_back(runtime.LoadTemplate(car));
            spawner->delayRange = delays;
            spawner->speed = {0, 0, 4};
            spawner->startAddRrotation = {0, 90, 0};
        });
        return spawner;
    }
    // Cars are children of their spawner's node, so counting children counts the cars still alive,
    // and each spawner's cars stay apart from another's.
    static std::vector<Engine::Node*> CarsOf(const CarSpawner& spawner) {
        std::vector<Engine::Node*> cars;
        for (int i = 0; i < spawner.GetNode()->ChildCount(); ++i) cars.push_back(spawner.GetNode()->Child(i));
        return cars;
    }
};

TEST_F(StreetTrafficTest, EqualDelaysSendACarEveryTwoSecondsToTheFrame) {
    CarSpawner* spawner = Spawner({2, 2});
    // Frames of 1/8 s keep game time exact.
    for (int frame = 1; frame <= 48; ++frame) {
        runtime.Step(0.125f);
        // Two seconds are 16 frames: none at frame 15, the first car at 16, the third at 48.
        EXPECT_EQ(CarsOf(*spawner).size(), static_cast<size_t>(frame / 16)) << "frame " << frame;
    }
}

TEST_F(StreetTrafficTest, DelaysStayWithinTheirRangeAndOneCarAFrameAtMost) {
    CarSpawner* spawner = Spawner({3, 6});
    // The delay before the first car is read before any step. The others are read in the frame a
    // car appears, when TimeLeft holds the whole new delay.
    std::vector<float> delays{spawner->TimeLeft()};
    size_t cars = 0;
    float sinceLast = 0;
    for (int frame = 0; frame < 4000; ++frame) {
        runtime.Step(0.05f);
        sinceLast += 0.05f;
        const size_t now = CarsOf(*spawner).size();
        ASSERT_LE(now, cars + 1);
        if (now > cars) {
            delays.push_back(spawner->TimeLeft());
            EXPECT_GE(sinceLast, 3 - 1e-3f);
            // A car can come up to one frame after its delay has run out, hence the extra 0.05;
            // the small term covers rounding in the summed frame times.
            EXPECT_LE(sinceLast, 6 + 0.05f + 1e-3f);
            sinceLast = 0;
        }
        cars = now;
    }
    // The run lasts 200 s. Even if every delay were the longest, 200 / 6.05 still gives 33 cars.
    EXPECT_GT(cars, 30u);
    for (float delay : delays) {
        EXPECT_GE(delay, 3);
        EXPECT_LE(delay, 6);
    }
}

TEST_F(StreetTrafficTest, ACarStartsAtTheSpawnerFacingAsSetAndStaysWithIt) {
    Engine::Node* crossing = street->CreateChild("Crossing");
    crossing->SetLocalPosition({1, 0, 2});
    // This turn must not reach the car. Its yaw of 180 degrees is taken in world space, so it
    // faces (0, 0, -1); added to the parent's 45 it would face elsewhere.
    crossing->SetLocalEulerAngles({0, 45, 0});
    CarSpawner* spawner = nullptr;
    runtime.Build([&] {
        spawner = crossing->AddComponent<CarSpawner>();
        spawner->Cars = {runtime.LoadTemplate("Cars/Blue")};
        spawner->delayRange = {0.125f, 0.125f};
        spawner->speed = {1, 0, -2};
        spawner->startAddRrotation = {0, 180, 0};
    });
    runtime.Step(0.125f);
    ASSERT_EQ(CarsOf(*spawner).size(), 1u);
    Engine::Node* car = CarsOf(*spawner)[0];
    EXPECT_EQ(car->Name(), "Blue (Clone)");
    // The street at (3, 0, -8) plus the crossing at (1, 0, 2) gives (4, 0, -6). The car has not
    // yet moved in the frame that made it.
    EXPECT_NEAR(Engine::Length(car->Position() - Engine::Vec3{4, 0, -6}), 0, 1e-4f);
    // World orientation as given, though the spawner itself is turned.
    EXPECT_NEAR(Engine::Dot(car->Forward(), Engine::Vec3{0, 0, -1}), 1, 1e-4f);
    ASSERT_NE(car->GetComponent<Car>(), nullptr);
    EXPECT_EQ(car->GetComponent<Car>()->direction, (Engine::Vec3{1, 0, -2}));

    Engine::NodeRef ref = car->Ref();
    // Only the spawner's node is destroyed here; the car goes because it is its child.
    runtime.Destroy(crossing);
    runtime.Step(0.125f);
    EXPECT_FALSE(ref) << "cars go with their spawner";
}

TEST_F(StreetTrafficTest, TemplatesArePickedAtRandomAndASingleOneAlways) {
    CarSpawner* one = Spawner({0.125f, 0.125f});
    for (int frame = 0; frame < 40; ++frame) runtime.Step(0.125f);
    for (Engine::Node* car : CarsOf(*one)) EXPECT_EQ(car->Name(), "Red (Clone)");

    CarSpawner* two = Spawner({0.125f, 0.125f}, {"Cars/Red", "Cars/Blue"});
    // A delay of one frame makes 40 cars, about 20 of them blue with an even pick. The wide bounds
    // reject only a pick that hardly varies.
    for (int frame = 0; frame < 40; ++frame) runtime.Step(0.125f);
    int blue = 0;
    for (Engine::Node* car : CarsOf(*two)) blue += car->Name() == "Blue (Clone)";
    EXPECT_GT(blue, 5);
    EXPECT_LT(blue, 35);
}

TEST_F(StreetTrafficTest, NoTemplatesIsOneErrorAndNoCar) {
    // The capture is opened before the spawner is built, so an error logged during the build would
    // be counted too.
    Engine::LogCapture log(runtime.GetLog());
    CarSpawner* spawner = Spawner({0.125f, 0.125f}, {});
    for (int frame = 0; frame < 10; ++frame) runtime.Step(0.125f);
    EXPECT_TRUE(CarsOf(*spawner).empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.ContainsPart(Engine::LogLevel::Error, "Cars is empty"));
}

TEST(Car, DrivesFourUnitsASecondAndIsGoneAfterThreeHundredSeconds) {
    Engine::Runtime runtime;
    Engine::Node* node = runtime.CreateNode("Car");
    node->SetLocalPosition({2, 0, 10});
    node->AddComponent<Car>()->direction = {0, 0, 4};
    const Engine::NodeRef car = node->Ref();
    for (int frame = 0; frame < 8; ++frame) runtime.Step(0.125f);
    // One second at 4 units moves z from 10 to 14; the steps of 0.5 are exact, so the positions
    // can be compared for equality.
    EXPECT_EQ(node->Position(), (Engine::Vec3{2, 0, 14}));
    // 300 s in all is 2400 frames of 1/8 s.
    for (int frame = 8; frame < 2399; ++frame) runtime.Step(0.125f);
    ASSERT_TRUE(car);
    EXPECT_EQ(node->GetComponent<Car>()->TimeLeft(), 0.125f);
    runtime.Step(0.125f);
    EXPECT_FALSE(car);
}

}  // namespace
