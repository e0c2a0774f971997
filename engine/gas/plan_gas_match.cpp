/*
 * Finds plan gases by their text label and reads oxygen or helium fractions from them. Several
 * gases can share one label with slightly different fractions, so callers ask for the smallest or
 * the largest. When no gas carries the label, the fraction is parsed from the label itself.
 */
#include "engine/gas/plan_gas_match.hpp"

#include <cmath>
#include <optional>

namespace benthorix::engine::gas {

namespace {

enum class Pick { Smallest, Largest };

// NaN fractions are ignored through fmin/fmax.
std::optional<double> pick_fraction(std::span<const LabelledGas> gases, std::string_view label, Pick pick,
                                    double ResolvedGas::*fraction) {
  std::optional<double> found;
  for (const LabelledGas& entry : gases) {
    if (entry.label != label) continue;
    const double value = entry.gas.*fraction;
    if (!found) {
      // The first match is taken as it is, even NaN; a later number then replaces it. If all
      // matches are NaN, the result is NaN and still counts as found.
      found = value;
    } else {
      found = pick == Pick::Smallest ? std::fmin(*found, value) : std::fmax(*found, value);
    }
  }
  return found;
}

}  // namespace

std::vector<LabelledGas> label_plan_gases(std::span<const input::PlannedGas> planned) {
  std::vector<LabelledGas> gases;
  gases.reserve(planned.size());
  for (const input::PlannedGas& entry : planned) {
    ResolvedGas resolved = gas_from_planned(entry);
    std::string label = gas_label(resolved.fo2, resolved.fhe);
    gases.push_back(LabelledGas{.gas = std::move(resolved), .label = std::move(label)});
  }
  return gases;
}

// The pointer refers into the caller's list and is valid only while that storage is.
const ResolvedGas* first_gas_with_label(std::span<const LabelledGas> gases, std::string_view label) {
  for (const LabelledGas& entry : gases) {
    if (entry.label == label) return &entry.gas;
  }
  return nullptr;
}

// The label is parsed only when no plan gas carries it: value_or would parse it every time.
double smallest_fo2_for_label(std::span<const LabelledGas> gases, std::string_view label) {
  const auto found = pick_fraction(gases, label, Pick::Smallest, &ResolvedGas::fo2);
  return found ? *found : parse_gas_label(label).fo2;
}

double largest_fo2_for_label(std::span<const LabelledGas> gases, std::string_view label) {
  const auto found = pick_fraction(gases, label, Pick::Largest, &ResolvedGas::fo2);
  return found ? *found : parse_gas_label(label).fo2;
}

bool is_helium_free(std::span<const LabelledGas> gases, std::string_view label) {
  const auto found = pick_fraction(gases, label, Pick::Largest, &ResolvedGas::fhe);
  const double fhe = found ? *found : parse_gas_label(label).fhe;
  // A fraction of 0.004 is 0.4 % and counts as helium-free, 0.006 does not. Because the largest
  // fraction is tested, one matching gas with helium is enough for false.
  return fhe * 100.0 < 0.5;
}

bool is_helium_free(std::span<const input::PlannedGas> planned, std::string_view label) {
  return is_helium_free(label_plan_gases(planned), label);
}

}  // namespace benthorix::engine::gas
