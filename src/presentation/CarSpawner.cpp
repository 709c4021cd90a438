/*
 * Counts a random delay down by frame time and tries to send one car when it runs out. Failures in
 * SendCar leave the countdown untouched. An empty list and an empty entry share one report flag,
 * so only the first of these problems is logged.
 */
#include "presentation/CarSpawner.h"

#include <string>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Runtime.h"
#include "presentation/Car.h"

void CarSpawner::Awake() { timeLeft = GetRuntime().GetRandom().Range(delayRange.x, delayRange.y); }

void CarSpawner::Update() {
    timeLeft -= GetRuntime().GetTime().deltaTime;
    if (timeLeft > 0) return;
    // Drawn before sending, so a failed send also waits a full delay instead of trying again in
    // the next frame.
    timeLeft = GetRuntime().GetRandom().Range(delayRange.x, delayRange.y);
    SendCar();
}

// Once per spawner: it keeps its rhythm and simply sends nothing.
void CarSpawner::ReportOnce(const std::string& what) {
    if (reported) return;
    reported = true;
    GetRuntime().GetLog().Error("CarSpawner '" + GetNode()->Name() + "': " + what);
}

void CarSpawner::SendCar() {
    Engine::Runtime& runtime = GetRuntime();
    if (Cars.empty()) return ReportOnce("Cars is empty; give it car templates in the scene");
    // Used as an index without a further check, so the upper end must be exclusive: 3 cars give 0,
    // 1 or 2.
    const int32_t pick = runtime.GetRandom().Range(0, static_cast<int32_t>(Cars.size()));
    const Engine::Template* original = Cars[static_cast<size_t>(pick)];
    if (!original) return ReportOnce("entry " + std::to_string(pick) + " of Cars is empty; fill it in the scene");
    Engine::Node* car = runtime.Instantiate(original);
    if (!car) return;  // its builder failed, which has been logged
    car->SetPosition(GetNode()->Position());
    car->SetEulerAngles(startAddRrotation);
    car->AddComponent<Car>()->direction = speed;
    car->SetParent(GetNode(), true);
}
