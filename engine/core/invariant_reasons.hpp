/*
 * Holds the justification texts that code passes when it builds a checked quantity from a value it
 * has already bounded. The inspired-pressure code hands them to the invariant() constructors, so
 * each sentence is a claim about the arithmetic at its call site and must be revisited when that
 * arithmetic changes. The views point at string literals, which live for the whole program, so
 * they can be kept or passed on freely.
 */
#pragma once

#include <string_view>

// Sentences that state why a construction cannot fail; a failure shows the sentence and the error.
namespace benthorix::engine::core::reason {

inline constexpr std::string_view kAmbientFromDepth =
    "surface pressure > 0 and depth ≥ 0 always yield a positive finite pressure";
inline constexpr std::string_view kSurfaceIsAmbient = "a valid surface pressure is a valid ambient pressure";
inline constexpr std::string_view kAmbientFiniteDepth =
    "finite depth ≥ 0 m over a positive surface pressure is a finite pressure > 0";
// The clamp is what carries this claim: two fractions each in [0,1] can add up to more than 1,
// which would leave a negative remainder.
inline constexpr std::string_view kNitrogenRemainder =
    "a clamped remainder of two fractions in [0,1] is a valid fraction";
inline constexpr std::string_view kPpO2FractionTimesAmbient = "fraction × finite ambient pressure is a valid ppO₂";
// Makes the same claim as the constant above in different words, so a message tells the two call
// sites apart: this one belongs to the loop gas that is richer than the setpoint.
inline constexpr std::string_view kPpO2OxygenFractionAscii =
    "an oxygen fraction times a finite ambient pressure is a valid ppO2";
inline constexpr std::string_view kPpO2SetpointOrAmbient = "min(setpoint, ambient) of valid pressures is valid";
// split_inert_pressures also raises this minimum to 0, which covers a negative target.
inline constexpr std::string_view kPpO2TargetOrAmbient = "min(target, fO2 x P_amb) of valid pressures is valid";
inline constexpr std::string_view kPpO2AirAtSurface = "air O₂ at a valid surface pressure is a valid ppO₂";
// Non-negative because alveolar_pressure stops at 0 when ambient is below the vapour pressure.
inline constexpr std::string_view kInertFractionTimesAlveolar =
    "fraction × non-negative alveolar pressure is a valid partial pressure";
// The share is a weight divided by the sum of both weights, so it stays within [0,1] only while
// neither weight is negative.
inline constexpr std::string_view kInertShareOfTotal =
    "a [0,1] share of a non-negative finite inert total is valid";
inline constexpr std::string_view kInertAirAtSurface =
    "air N₂ at a valid surface pressure is a valid partial pressure";
inline constexpr std::string_view kInertPressureTimesFraction =
    "finite pressure × 0–1 fraction is a finite partial pressure ≥ 0";
inline constexpr std::string_view kDensityFractions =
    "fractions in [0,1] × finite ambient pressure give a valid density";
inline constexpr std::string_view kDensityPercentages =
    "non-negative percentages at finite pressure give a finite density ≥ 0";
inline constexpr std::string_view kEndRounded = "a rounded, clamped depth is a valid END";
inline constexpr std::string_view kEadKernel =
    "the EAD kernel clamps to ≥ 0 m and stays finite within the validated envelope";
inline constexpr std::string_view kDepthKernel = "the kernel clamps to ≥ 0 and cannot produce a non-finite depth";
// Repeats the values of kSetpointFloorBar, kSetpointCeilingBar and kDefaultSetpointBar as text, so
// a change to those constants must be made here too.
inline constexpr std::string_view kSetpointEnvelope =
    "the policy envelope [0.4, 1.6] and the 1.0 default are within (0, 3]";
inline constexpr std::string_view kDwellCandidates = "dwell candidates are finite u32-derived values ≥ 0";
inline constexpr std::string_view kOxygenPercentClamp =
    "kernel clamps O₂ to 1..=100 - always a valid percentage";
// The upper bound depends on the oxygen value, so oxygen has to be settled first: 32 % oxygen
// leaves at most 68 % helium.
inline constexpr std::string_view kHeliumPercentClamp =
    "kernel clamps He to 0..=100−O₂ - always a valid percentage";
inline constexpr std::string_view kNitrogenPercentDerived =
    "kernel derives N₂ as max(100−O₂−He, 0) - always a valid percentage";
inline constexpr std::string_view kVolumeSizeTimesPressure =
    "envelope-bounded size × pressure is a finite volume ≥ 0";
inline constexpr std::string_view kVolumeSegmentSum =
    "envelope-bounded segment volumes sum to a finite volume ≥ 0";
inline constexpr std::string_view kRmvScaled =
    "a non-negative SAC scaled by a finite positive pressure ratio is a finite RMV ≥ 0";

}  // namespace benthorix::engine::core::reason
