// Angle conversion factors shared by the astronomy routines. Every interface
// takes degrees; trigonometric functions work in radians.
#pragma once

namespace kv2 {

constexpr double kDegToRad = 0.01745329251994329;  // pi / 180
constexpr double kRadToDeg = 57.29577951308234;    // 180 / pi
constexpr double kPi = 3.14159265358979323846;
constexpr double kArcsecToRad = kDegToRad / 3600.0;

}  // namespace kv2
