#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gas/resolved_gas.hpp"
#include "engine/input/planned_gas.hpp"

namespace benthorix::engine::gas {

// A plan gas in engine form with the label that runtime rows name it by.
struct LabelledGas {
  ResolvedGas gas{};
  std::string label{};
};

// gas_from_planned and gas_label of each planned gas, order kept.
std::vector<LabelledGas> label_plan_gases(std::span<const input::PlannedGas> planned);

// The first plan gas named `label`, or nullptr.
const ResolvedGas* first_gas_with_label(std::span<const LabelledGas> gases, std::string_view label);

// The smallest (largest) oxygen fraction of the plan gases named `label`; when none is, the
// fraction parse_gas_label reads from the label itself.
double smallest_fo2_for_label(std::span<const LabelledGas> gases, std::string_view label);
double largest_fo2_for_label(std::span<const LabelledGas> gases, std::string_view label);

// Whether the gas named `label` carries under 0.5 % helium: the largest helium fraction of the
// plan gases of that label, or the label's own when no plan gas has it.
bool is_helium_free(std::span<const LabelledGas> gases, std::string_view label);
bool is_helium_free(std::span<const input::PlannedGas> planned, std::string_view label);

// One of the lookups above over one gas list, keeping its last answer for the label it was asked
// for: a schedule names one gas on row after row, so a walk over its rows or spans asks for the
// same label again and again.
template <class Answer>
class LastLabelLookup {
 public:
  using Lookup = Answer (*)(std::span<const LabelledGas>, std::string_view);
  LastLabelLookup(std::span<const LabelledGas> gases, Lookup lookup) : gases_(gases), lookup_(lookup) {}

  Answer operator()(std::string_view label) {
    if (!answer_ || label != label_) {
      answer_ = lookup_(gases_, label);
      label_.assign(label);
    }
    return *answer_;
  }

 private:
  std::span<const LabelledGas> gases_;
  Lookup lookup_;
  std::string label_;
  std::optional<Answer> answer_;
};

}  // namespace benthorix::engine::gas
