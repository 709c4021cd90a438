#include "Math.h"

#include <numbers>

namespace Engine {

namespace {

constexpr float DegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float RadToDeg = 180.0f / std::numbers::pi_v<float>;

float Wrap360(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0) wrapped += 360.0f;
    // fmod of a value just below 0 can round back up to 360.
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

}  // namespace

Quat Quat::AngleAxis(float degrees, Vec3 unitAxis) {
    float half = degrees * DegToRad * 0.5f;
    float s = std::sin(half);
    return {unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(half)};
}

Quat Quat::FromEuler(Vec3 degrees) {
    return AngleAxis(degrees.y, Vec3::Up()) * AngleAxis(degrees.x, Vec3::Right()) *
           AngleAxis(degrees.z, Vec3::Forward());
}

Vec3 Quat::ToEuler() const {
    // Entries of the matrix R = Ry * Rx * Rz, read back as angles.
    float m12 = 2 * (y * z - w * x);  // -sin(pitch)
    float m10 = 2 * (x * y + w * z);  // cos(pitch) sin(roll)
    float m11 = 1 - 2 * (x * x + z * z);
    float cosPitch = std::hypot(m10, m11);
    // atan2 keeps its precision near +-90 degrees, where asin loses it.
    float pitch = std::atan2(-m12, cosPitch);
    float yaw = 0;
    float roll = 0;
    if (cosPitch > 1e-6f) {
        yaw = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
        roll = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis; keep it in yaw.
        yaw = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
    }
    return {Wrap360(pitch * RadToDeg), Wrap360(yaw * RadToDeg), Wrap360(roll * RadToDeg)};
}

Vec3 Quat::Rotate(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = Cross(u, v) * 2.0f;
    return v + t * w + Cross(u, t);
}

}  // namespace Engine
