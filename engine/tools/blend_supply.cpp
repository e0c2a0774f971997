/*
 * Plans how a cylinder is filled by decanting from supply cylinders, letting gas flow until
 * pressures equalise or the step's pressure is reached. decant_fill_steps first checks the supply,
 * then walks the fill steps in order, hands each step of a usable gas to plan_decant and writes
 * the plan back through the step's pointer. A last pass reads those plans to say what each used
 * cylinder still holds. Bad input never throws here: it becomes a warning and clears the report's
 * achievable flag. The JSON functions turn plans and reports into text with a fixed key order.
 */
#include "engine/tools/blend_supply.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"
#include "engine/tools/mix_advisory.hpp"
#include "engine/tools/tool_result_fields.hpp"

namespace benthorix::engine::tools {
namespace {

constexpr std::size_t kMaxSourcesPerGas = 2;
// Tolerance for rounding error when asking whether a step's pressure has been reached, so a
// last-digit difference does not open another stage or report a shortfall.
constexpr double kPressureSlackBar = 1e-9;
// This array and the next are indexed by the numeric value of SupplyGas, so their order must
// follow the enum.
constexpr std::array<std::string_view, 3> kSupplyGasNames{"Oxygen", "Helium", "TopUp"};
constexpr std::array<std::string_view, 3> kSupplyGasLabels{"Oxygen", "Helium", "Top-up"};
constexpr std::array<SupplyGas, 3> kSupplyGases{SupplyGas::Oxygen, SupplyGas::Helium, SupplyGas::TopUp};

input::ReadResult<SourceCylinder> deserialize_source_cylinder(const nlohmann::json& value) {
  using R = SourceCylinder;
  static constexpr std::array<input::Field<R>, 2> kFields{
      input::field<&R::size_l, input::read_f64>("sizeL", input::FieldPolicy::Required),
      input::field<&R::pressure_bar, input::read_f64>("pressureBar", input::FieldPolicy::Required),
  };
  return input::read_record(value, input::RecordShape{"SourceCylinder"}, kFields);
}

// The reference points into the supply, so it is valid only as long as that object lives and its
// list is not changed.
const std::vector<SourceCylinder>& sources_of(const BlendingSupply& supply, SupplyGas gas) {
  switch (gas) {
    case SupplyGas::Oxygen:
      return supply.oxygen_sources;
    case SupplyGas::Helium:
      return supply.helium_sources;
    case SupplyGas::TopUp:
      break;
  }
  return supply.top_up_sources;
}

// Stays disabled when the gas has no cylinders or when one of the used ones has a bad value; a
// disabled gas gets neither plans nor rows.
struct GasSupply {
  bool is_enabled = false;
  std::vector<SourceCylinder> used{};  // at most the first two of the list
};

// The decanting of one step from S to R bar, or the reason it cannot start.
std::expected<DecantPlan, std::string> plan_decant(SupplyGas gas, const std::vector<SourceCylinder>& used,
                                                   double start_bar, double required_bar, double target_size_l) {
  // Conditions are written as a negated "is good" test so that NaN, for which every comparison is
  // false, is rejected as well.
  if (!(std::isfinite(start_bar) && start_bar >= 0.0)) {
    return std::unexpected("starting pressure must be a non-negative number of bar");
  }
  if (!(std::isfinite(required_bar) && required_bar >= start_bar)) {
    return std::unexpected("required pressure must be a finite number of bar at or above the start");
  }
  std::vector<std::pair<std::uint32_t, SourceCylinder>> order;
  // The index is stored before sorting because stages must name the position in the user's list,
  // not the position in pressure order.
  for (std::size_t i = 0; i < used.size(); ++i) order.emplace_back(static_cast<std::uint32_t>(i), used[i]);
  // A source at or below the target's pressure gives nothing, so weak cylinders must go first.
  // With 12 L at 50 bar, 40 L at 60 bar and then 10 L at 100 bar reach 76.92 bar; the other way
  // round the 100 bar one lifts the target to 72.73 and the 60 bar one is useless.
  sort_sources_by_pressure(order);

  DecantPlan plan;
  plan.gas = gas;
  double p = start_bar;
  const double v = target_size_l;
  for (const auto& [index, source] : order) {
    if (p >= required_bar - kPressureSlackBar) break;
    if (!(source.pressure_bar > p)) continue;
    // Pressure times volume is conserved: 40 L at 60 bar joined to 12 L at 50 bar settles at (2400
    // + 600) / 52 = 57.69 bar. The cap at the required pressure stands for closing the valve
    // early.
    const double equalised =
        std::fmin((source.pressure_bar * source.size_l + p * v) / (source.size_l + v), required_bar);
    const double gain = equalised - p;
    if (!(gain > 0.0)) continue;
    // The source loses the litres the target gains, spread over its own size: 200 bar in 10 L that
    // gives 12 L a rise of 20.16 bar ends at 200 - 12 * 20.16 / 10 = 175.81 bar.
    plan.stages.push_back(DecantStage{index, source.size_l, source.pressure_bar,
                                      source.pressure_bar - v * gain / source.size_l, gain, v * gain, equalised});
    p = equalised;
  }
  plan.is_achievable = p >= required_bar - kPressureSlackBar;
  plan.achieved_pressure_bar = p;
  // Zeroed when achievable, so a remainder inside the tolerance is not shown as a shortfall.
  plan.shortfall_bar = plan.is_achievable ? 0.0 : required_bar - p;
  return plan;
}

}  // namespace

std::string_view supply_gas_name(SupplyGas gas) { return kSupplyGasNames[static_cast<std::size_t>(gas)]; }
std::string_view supply_gas_label(SupplyGas gas) { return kSupplyGasLabels[static_cast<std::size_t>(gas)]; }

input::ReadResult<BlendingSupply> deserialize_blending_supply(const nlohmann::json& value) {
  using R = BlendingSupply;
  using input::field;
  using input::FieldPolicy;
  constexpr auto kList = input::read_list<deserialize_source_cylinder>;
  static constexpr std::array<input::Field<R>, 4> kFields{
      field<&R::target_size_l, input::read_f64>("targetSizeL", FieldPolicy::Required),
      field<&R::oxygen_sources, kList>("oxygenSources", FieldPolicy::Defaulted),
      field<&R::helium_sources, kList>("heliumSources", FieldPolicy::Defaulted),
      field<&R::top_up_sources, kList>("topUpSources", FieldPolicy::Defaulted),
  };
  return input::read_record(value, input::RecordShape{"BlendingSupply"}, kFields);
}

void sort_sources_by_pressure(std::vector<std::pair<std::uint32_t, SourceCylinder>>& sources) {
  std::stable_sort(sources.begin(), sources.end(),
                   [](const auto& a, const auto& b) { return a.second.pressure_bar < b.second.pressure_bar; });
}

// Reads the steps in fill order, since each one starts at the pressure the one before it ends at.
// Every step's decant pointer must be valid, because the last pass dereferences it even for steps
// that got no plan.
SupplyReport decant_fill_steps(const BlendingSupply& supply, std::span<const SupplyStep> steps,
                               double start_pressure_bar) {
  SupplyReport report;
  const bool is_target_size_valid = std::isfinite(supply.target_size_l) && supply.target_size_l > 0.0;
  if (!is_target_size_valid) {
    // The checks go on after this, so problems with the sources are reported in the same run.
    report.warnings.push_back(to_tool_warning(advisory::SupplyTargetSizeInvalid{}));
    report.is_achievable = false;
  }

  std::array<GasSupply, 3> gases;
  for (SupplyGas gas : kSupplyGases) {
    const auto& list = sources_of(supply, gas);
    // Having no cylinders for a gas is not an error: there is no warning and the report stays
    // achievable, even when a step adds that gas.
    if (list.empty()) continue;
    const std::string label(supply_gas_label(gas));
    if (list.size() > kMaxSourcesPerGas) {
      // Truncation only warns; it does not clear the achievable flag by itself.
      report.warnings.push_back(to_tool_warning(advisory::SupplySourcesTruncated{kMaxSourcesPerGas, label}));
    }
    GasSupply& entry = gases[static_cast<std::size_t>(gas)];
    entry.used.assign(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(list.size(), kMaxSourcesPerGas)));
    entry.is_enabled = true;
    // Only the used cylinders are checked, so a bad third entry is not reported. Each gets at most
    // one warning, size before pressure, numbered from 1 for the reader while source_index counts
    // from 0.
    for (std::size_t i = 0; i < entry.used.size(); ++i) {
      const SourceCylinder& source = entry.used[i];
      if (!(std::isfinite(source.size_l) && source.size_l > 0.0)) {
        report.warnings.push_back(to_tool_warning(advisory::SupplySourceSizeInvalid{i + 1, label}));
        // One bad cylinder disables the whole gas, but the loop continues so that the other one is
        // checked too.
        entry.is_enabled = false;
      } else if (!(std::isfinite(source.pressure_bar) && source.pressure_bar >= 0.0)) {
        report.warnings.push_back(to_tool_warning(advisory::SupplySourcePressureInvalid{i + 1, label}));
        entry.is_enabled = false;
      }
    }
    if (!entry.is_enabled) report.is_achievable = false;
  }

  double start_bar = start_pressure_bar;
  for (const SupplyStep& step : steps) {
    const GasSupply& entry = gases[static_cast<std::size_t>(step.gas)];
    if (entry.is_enabled) {
      // plan_decant does not check the target size itself, so no plan is made without a valid one.
      if (!is_target_size_valid) {
        report.is_achievable = false;
      } else if (auto plan = plan_decant(step.gas, entry.used, start_bar, step.after_pressure_bar, supply.target_size_l);
                 plan) {
        if (!plan->is_achievable) report.is_achievable = false;
        *step.decant = std::move(*plan);
      } else {
        report.warnings.push_back(to_tool_warning(advisory::SupplyStepNotPlannable{std::move(plan.error())}));
        report.is_achievable = false;
      }
    }
    // Moves on from the planned pressure even if the decant fell short: a step that reaches 76.92
    // of 77.85 bar is followed by one starting at 77.85.
    start_bar = step.after_pressure_bar;
  }

  // Must run after the loop above, which fills in the plans. Rows come out by gas and then in list
  // order, whatever order the cylinders were drained in.
  for (SupplyGas gas : kSupplyGases) {
    const GasSupply& entry = gases[static_cast<std::size_t>(gas)];
    if (!entry.is_enabled) continue;
    const DecantPlan* first_plan = nullptr;
    for (const SupplyStep& step : steps) {
      if (step.decant->has_value() && (*step.decant)->gas == gas) {
        first_plan = &**step.decant;
        break;
      }
    }
    for (std::size_t i = 0; i < entry.used.size(); ++i) {
      const SourceCylinder& source = entry.used[i];
      // Starts as an untouched cylinder, which is what stays when no step uses the gas or the
      // source was too low to give anything.
      RemainingSupply row{gas, static_cast<std::uint32_t>(i), source.size_l, source.pressure_bar,
                          source.pressure_bar, 0.0};
      if (first_plan != nullptr) {
        const auto stage = std::find_if(first_plan->stages.begin(), first_plan->stages.end(),
                                        [&](const DecantStage& s) { return s.source_index == i; });
        if (stage != first_plan->stages.end()) {
          row.remaining_pressure_bar = stage->source_after_bar;
          row.delivered_volume_l = stage->transferred_volume_l;
        }
      }
      report.remaining.push_back(row);
    }
  }
  return report;
}

// The keys appear in the order they are assigned, and a test compares the whole text, so moving a
// line here changes the output.
nlohmann::ordered_json decant_plan_json(const DecantPlan& plan) {
  nlohmann::ordered_json out;
  out["gas"] = std::string(supply_gas_name(plan.gas));
  out["achievable"] = plan.is_achievable;
  out["achievedPressureBar"] = plan.achieved_pressure_bar;
  out["shortfallBar"] = plan.shortfall_bar;
  auto stages = nlohmann::ordered_json::array();
  for (const DecantStage& s : plan.stages) {
    nlohmann::ordered_json stage;
    stage["sourceIndex"] = s.source_index;
    stage["sourceSizeL"] = s.source_size_l;
    stage["sourceStartBar"] = s.source_start_bar;
    stage["sourceAfterBar"] = s.source_after_bar;
    stage["transferredBar"] = s.transferred_bar;
    stage["transferredVolumeL"] = s.transferred_volume_l;
    stage["targetAfterBar"] = s.target_after_bar;
    stages.push_back(std::move(stage));
  }
  out["stages"] = std::move(stages);
  return out;
}

nlohmann::ordered_json supply_report_json(const SupplyReport& report) {
  nlohmann::ordered_json out;
  out["achievable"] = report.is_achievable;
  auto remaining = nlohmann::ordered_json::array();
  for (const RemainingSupply& r : report.remaining) {
    nlohmann::ordered_json row;
    row["gas"] = std::string(supply_gas_name(r.gas));
    row["sourceIndex"] = r.source_index;
    row["sizeL"] = r.size_l;
    row["startPressureBar"] = r.start_pressure_bar;
    row["remainingPressureBar"] = r.remaining_pressure_bar;
    row["deliveredVolumeL"] = r.delivered_volume_l;
    remaining.push_back(std::move(row));
  }
  out["remaining"] = std::move(remaining);
  write_tool_warnings_field(out, report.warnings);
  return out;
}

}  // namespace benthorix::engine::tools
