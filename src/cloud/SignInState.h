#pragma once
// Outcome of the last sign-in attempt, as FirebaseController records it.
#include <cstdint>
#include <string_view>

enum class SignInState : int32_t {
    WrongEorP = 0,
    UnverifiedEmail = 1,
    Success = 2,
    Invalid = 3,
    CreatedEmailSuccessfully = 4,
    FacebookSuccess = 5,
};

// The enumerator's name ("Success"); "Unknown" for a value outside the list.
constexpr std::string_view SignInStateName(SignInState state) {
    switch (state) {
        case SignInState::WrongEorP:
            return "WrongEorP";
        case SignInState::UnverifiedEmail:
            return "UnverifiedEmail";
        case SignInState::Success:
            return "Success";
        case SignInState::Invalid:
            return "Invalid";
        case SignInState::CreatedEmailSuccessfully:
            return "CreatedEmailSuccessfully";
        case SignInState::FacebookSuccess:
            return "FacebookSuccess";
    }
    return "Unknown";
}
