#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <expected>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

namespace benthorix::engine::core {

struct NonFiniteValue {
  std::string_view field;
  double value;
  bool operator==(const NonFiniteValue&) const = default;
};

struct OutOfRange {
  std::string_view field;  // the quantity type, or the checked record field for a tighter bound
  double value;
  double min;
  double max;
  bool operator==(const OutOfRange&) const = default;
};

struct InvalidGasComposition {
  double oxygen;
  double helium;
  double nitrogen;
  bool operator==(const InvalidGasComposition&) const = default;
};

struct InvalidCompartmentIndex {
  std::size_t index;
  std::size_t compartment_count;
  bool operator==(const InvalidCompartmentIndex&) const = default;
};

// The error of every quantity constructor; the variant order is part of the contract.
using QuantityError = std::variant<NonFiniteValue, OutOfRange, InvalidGasComposition, InvalidCompartmentIndex>;

// Text form, e.g. `OutOfRange { field: "CcrSetpointBar", value: 3.5, min: 0.0, max: 3.0 }`.
std::string to_string(const QuantityError& error);

// Text form of a string as a quoted literal with the usual escapes.
std::string quoted(std::string_view text);

// Throws InvariantViolation with "{reason}: {error}"; used where a failed construction is a bug.
[[noreturn]] void quantity_invariant_failed(std::string_view reason, const QuantityError& error);

template <std::size_t N>
struct FixedName {
  char text[N]{};
  constexpr FixedName(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

enum class Bound : unsigned char { Inclusive, Exclusive, None };

struct QuantityRange {
  double min;
  Bound lower;
  double max;
  Bound upper;
};

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr QuantityRange kNonNegative{0.0, Bound::Inclusive, kInf, Bound::None};
inline constexpr QuantityRange kPositive{0.0, Bound::Exclusive, kInf, Bound::None};

// A validated 64-bit float that names its meaning and unit. Only `make` creates one.
template <FixedName Name, QuantityRange Range>
class Quantity {
 public:
  static constexpr std::string_view name = Name.view();
  static constexpr double min = Range.min;
  static constexpr double max = Range.max;

  static constexpr std::expected<Quantity, QuantityError> make(double value) {
    if (!std::isfinite(value)) return std::unexpected(QuantityError{NonFiniteValue{name, value}});
    const bool low_ok = Range.lower == Bound::None ||
                        (Range.lower == Bound::Inclusive ? !(value < Range.min) : value > Range.min);
    const bool high_ok = Range.upper == Bound::None ||
                         (Range.upper == Bound::Inclusive ? value <= Range.max : value < Range.max);
    if (!low_ok || !high_ok) return std::unexpected(QuantityError{OutOfRange{name, value, Range.min, Range.max}});
    return Quantity(value);
  }

  // Construction at a site where the value is valid by how it was computed; `reason` states why.
  static Quantity invariant(double value, std::string_view reason) {
    auto made = make(value);
    if (!made) quantity_invariant_failed(reason, made.error());
    return *made;
  }

  constexpr double value() const { return value_; }
  constexpr bool operator==(const Quantity&) const = default;
  constexpr auto operator<=>(const Quantity&) const = default;

 private:
  constexpr explicit Quantity(double value) : value_(value) {}
  double value_;
};

using AmbientPressureBar = Quantity<"AmbientPressureBar", kPositive>;
using SurfacePressureBar = Quantity<"SurfacePressureBar", QuantityRange{0.3, Bound::Inclusive, 1.1, Bound::Inclusive}>;
using PpO2Bar = Quantity<"PpO2Bar", kNonNegative>;
using PartialPressureBar = Quantity<"PartialPressureBar", kNonNegative>;
using CcrSetpointBar = Quantity<"CcrSetpointBar", QuantityRange{0.0, Bound::Exclusive, 3.0, Bound::Inclusive}>;
using CylinderPressureBar = Quantity<"CylinderPressureBar", kNonNegative>;
using NitrogenFraction = Quantity<"NitrogenFraction", QuantityRange{0.0, Bound::Inclusive, 1.0, Bound::Inclusive}>;
using GasPercent = Quantity<"GasPercent", QuantityRange{0.0, Bound::Inclusive, 100.0, Bound::Inclusive}>;
using GasDensityGramsPerLitre = Quantity<"GasDensityGramsPerLitre", kNonNegative>;
using DepthMeters = Quantity<"DepthMeters", kNonNegative>;
using CeilingDepthMeters = Quantity<"CeilingDepthMeters", kNonNegative>;
using EquivalentNarcoticDepthMeters = Quantity<"EquivalentNarcoticDepthMeters", kNonNegative>;
using EquivalentAirDepthMeters = Quantity<"EquivalentAirDepthMeters", kNonNegative>;
using DwellSeconds = Quantity<"DwellSeconds", kNonNegative>;
using RuntimeMinutes = Quantity<"RuntimeMinutes", kNonNegative>;
using SegmentDurationMinutes = Quantity<"SegmentDurationMinutes", kNonNegative>;
using VolumeLitres = Quantity<"VolumeLitres", kNonNegative>;
using CylinderVolumeLitres = Quantity<"CylinderVolumeLitres", kPositive>;
using RmvLitresPerMinute = Quantity<"RmvLitresPerMinute", kNonNegative>;
using SurfaceGasConsumptionLitresPerMinute = Quantity<"SurfaceGasConsumptionLitresPerMinute", kNonNegative>;

// A consumer's tighter bound after construction, reported as OutOfRange with the record field
// in place of the type name, e.g. "DiveSegment.depth_m (validated-path envelope)".
inline std::expected<void, QuantityError> check_at_most(std::string_view field, double value, double min,
                                                        double max) {
  if (value > max) return std::unexpected(QuantityError{OutOfRange{field, value, min, max}});
  return {};
}

}  // namespace benthorix::engine::core
