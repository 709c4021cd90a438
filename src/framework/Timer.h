#pragma once
// A countdown in single precision, advanced by its owner once per frame with the engine's
// frame time. Nothing keeps timeLeft within maxTime; countDown clamps at 0 after subtracting.

class Timer {
public:
    explicit Timer(float t) : timeLeft(t), maxTime(t) {}

    float timeLeft;
    float maxTime;  // restored by refresh

    // Subtracts the last frame's game time, then clamps at 0; true once it has run out.
    bool countDown();
    bool isFinished() const { return timeLeft <= 0; }
    void refresh() { timeLeft = maxTime; }
    void KillTime() { timeLeft = 0; }
    // Takes effect at the next refresh.
    void SetMaxTime(float t) { maxTime = t; }
    // Unchecked: a maxTime of 0 gives the division's infinity or not-a-number.
    float PercentageLeft() const { return timeLeft / maxTime; }
    float TimeElapsed() const { return maxTime - timeLeft; }
};
