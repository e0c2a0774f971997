/*
 * Works out how to turn what a cylinder holds into a wanted mix by adding oxygen, helium and then
 * air. plan_fill_steps solves for the three amounts, falls back on bleeding the cylinder down when
 * one would be negative, and builds the steps while tracking partial pressures.
 * calculate_gas_blend adds the optional parts to that plan: decanting from a supply, litres added
 * and warm-fill pressures. It does not check its input ranges; checked_gas_blend does so first and
 * returns a sentence for the first problem found. The remaining functions read the input from JSON
 * and write the result back.
 */
#include "engine/tools/gas_blend.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <string_view>

#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"
#include "engine/tools/mix_checks.hpp"
#include "engine/plan/message_number.hpp"
#include "engine/tools/mix_advisory.hpp"
#include "engine/tools/tool_result_fields.hpp"

namespace benthorix::engine::tools {
namespace {

// "Oxygen must ..." as it reads after "Target ".
std::string lowered_first(std::string sentence) {
  if (!sentence.empty() && sentence[0] >= 'A' && sentence[0] <= 'Z')
    sentence[0] = static_cast<char>(sentence[0] - 'A' + 'a');
  return sentence;
}

constexpr double kAirO2Fraction = 0.21;
constexpr double kAirN2Fraction = 0.79;
constexpr double kAirO2ToN2 = 0.26582278481012656;  // 0.21 / 0.79 in double precision
// Used in two ways: an addition must exceed it to become a step, and a negative amount down to
// minus this value does not call for a bleed-down.
constexpr double kStepThresholdBar = 0.5;
// Fractions this close to zero are treated as zero, so that bleed_down_pressure does not divide by
// rounding noise.
constexpr double kFractionZero = 1e-12;
constexpr double kNumeratorSlack = 1e-9;
constexpr double kMinFillTemperatureC = -20.0;
constexpr double kMaxFillTemperatureC = 80.0;
constexpr double kZeroCelsiusK = 273.15;
// Indexed by the numeric value of BlendAction, so the order must follow that enum.
constexpr std::array<std::string_view, 3> kActionNames{"Add Oxygen", "Add Helium", "Add Air"};

input::ReadResult<TankState> deserialize_tank_state(const nlohmann::json& value) {
  using R = TankState;
  using input::field;
  static constexpr auto P = input::FieldPolicy::Required;
  static constexpr std::array<input::Field<R>, 3> kFields{
      field<&R::o2_percent, input::read_f64>("o2Percent", P),
      field<&R::he_percent, input::read_f64>("hePercent", P),
      field<&R::pressure_bar, input::read_f64>("pressureBar", P),
  };
  return input::read_record(value, input::RecordShape{"TankState"}, kFields);
}

// Pressure to add per gas in bar. A negative value means the cylinder already holds too much of
// something.
struct Amounts {
  double oxygen_bar;
  double helium_bar;
  double air_bar;
};

// What the fractions of a fill come to as partial pressures (bar).
struct Fractions {
  // Holds plain fractions for the cylinder's present content and bar for the target, so check
  // which one a parameter expects.
  double o2;
  double he;
  double n2;
};

// Air is the only source of nitrogen, so it is solved first, and oxygen is then reduced by what
// the air brings. From 50 bar of 21 % to 200 bar of 32 %: air is (136 - 39.5) / 0.79 = 122.15 bar
// and oxygen 64 - 10.5 - 25.65 = 27.85 bar. Together they make up the missing 150 bar.
Amounts amounts_from(double pressure_bar, const Fractions& now, const Fractions& wanted_bar) {
  const double air = (wanted_bar.n2 - pressure_bar * now.n2) / kAirN2Fraction;
  const double oxygen = wanted_bar.o2 - pressure_bar * now.o2 - kAirO2Fraction * air;
  const double helium = wanted_bar.he - pressure_bar * now.he;
  return {oxygen, helium, air};
}

// The highest pressure not above P0 from which no gas has to be taken out, or none when every
// pressure would still need one.
std::optional<double> bleed_down_pressure(double p0, const Fractions& now, const Fractions& wanted_bar) {
  if (p0 < 0.0 || !std::isfinite(now.he) || !std::isfinite(wanted_bar.he) || !std::isfinite(now.n2) ||
      !std::isfinite(wanted_bar.n2)) {
    return std::nullopt;
  }
  double low = 0.0;
  double high = p0;
  // One bound per gas on the pressure P kept: its target partial pressure minus what P holds must
  // not be negative. fmin and fmax leave the limit unchanged when a bound is NaN.
  const auto narrow = [&](double fraction, double numerator, bool& is_unreachable) {
    // The kept pressure P must satisfy P * fraction <= numerator. A positive fraction gives an
    // upper bound; a negative one flips the inequality into a lower bound.
    if (fraction > kFractionZero) {
      high = std::fmin(high, numerator / fraction);
    } else if (fraction < -kFractionZero) {
      low = std::fmax(low, numerator / fraction);
    } else if (numerator < -kNumeratorSlack) {
      is_unreachable = true;
    }
  };
  bool is_unreachable = false;
  narrow(now.he, wanted_bar.he, is_unreachable);
  narrow(now.n2, wanted_bar.n2, is_unreachable);
  // Oxygen beyond what air would bring along with the nitrogen, in the cylinder (j) and in the
  // target (k). The pure oxygen to add is k - P * j, which is why the pair can go through the same
  // bound as the other gases.
  const double j = now.o2 - now.n2 * kAirO2ToN2;
  const double k = wanted_bar.o2 - wanted_bar.n2 * kAirO2ToN2;
  if (!std::isfinite(j) || !std::isfinite(k)) return std::nullopt;
  narrow(j, k, is_unreachable);
  if (is_unreachable) return std::nullopt;
  // Fails when the lower bound lies above the upper one by more than rounding error, so no kept
  // pressure suits all gases.
  if (!(high >= 0.0 && low <= high + kNumeratorSlack)) return std::nullopt;
  // The top of the range vents the least gas. For 100 bar of 50 % oxygen and a target of 120 bar
  // at 32 %, the oxygen bound is 16.71 / 0.367 = 45.5 bar, and the rest is filled with air alone.
  return std::fmax(high, 0.0);
}

std::string step_instruction(BlendAction action, double amount_bar, double pressure_bar) {
  const std::string amount = plan::fixed_number(amount_bar, 0);
  const std::string pressure = plan::fixed_number(pressure_bar, 0);
  switch (action) {
    case BlendAction::AddOxygen:
      return fmt::format("Add {} bar of oxygen. Tank pressure → {} bar", amount, pressure);
    case BlendAction::AddHelium:
      return fmt::format("Add {} bar of helium. Tank pressure → {} bar", amount, pressure);
    case BlendAction::AddAir:
      break;
  }
  // Air comes last, so the text leads with the pressure to stop at and gives the amount second.
  return fmt::format("Fill with air to {} bar. Add {} bar", pressure, amount);
}

// Relies on both enums numbering their gases alike, with air matching TopUp. Reordering one of
// them would draw steps from the wrong cylinders.
SupplyGas supply_gas_of(BlendAction action) { return static_cast<SupplyGas>(static_cast<std::uint8_t>(action)); }

// Both limits are included; NaN and infinities are refused.
bool is_fill_temperature(double temperature_c) {
  return std::isfinite(temperature_c) && temperature_c >= kMinFillTemperatureC && temperature_c <= kMaxFillTemperatureC;
}

}  // namespace

input::ReadResult<BlendingInput> deserialize_blending_input(const nlohmann::json& value) {
  using R = BlendingInput;
  using input::field;
  using input::FieldPolicy;
  // An optional input that is left off switches off the part of calculate_gas_blend that needs it.
  constexpr auto kOptional = FieldPolicy::MayBeLeftOff;
  static constexpr std::array<input::Field<R>, 7> kFields{
      field<&R::current, deserialize_tank_state>("current", FieldPolicy::Required),
      field<&R::target, deserialize_gas_mix>("target", FieldPolicy::Required),
      field<&R::target_pressure_bar, input::read_f64>("targetPressureBar", FieldPolicy::Required),
      field<&R::supply, input::read_optional<deserialize_blending_supply>>("supply", kOptional),
      field<&R::cylinder_size_l, input::read_optional<input::read_f64>>("cylinderSizeL", kOptional),
      field<&R::fill_temperature_c, input::read_optional<input::read_f64>>("fillTemperatureC", kOptional),
      field<&R::settled_temperature_c, input::read_optional<input::read_f64>>("settledTemperatureC", kOptional),
  };
  return input::read_record(value, input::RecordShape{"BlendingInput"}, kFields);
}

// Always returns a plan; problems show as warnings and in is_valid. At most one step is made per
// gas, in the order oxygen, helium, air.
FillPlan plan_fill_steps(const TankState& current, const GasMix& target, double target_pressure_bar) {
  const double p0 = current.pressure_bar;
  const double pt = target_pressure_bar;
  // Nitrogen is whatever oxygen and helium leave over, so the three fractions add up to 1.
  const Fractions now{current.o2_percent / 100.0, current.he_percent / 100.0,
                      1.0 - current.o2_percent / 100.0 - current.he_percent / 100.0};
  const double target_o2 = target.o2_percent / 100.0;
  const double target_he = target.he_percent / 100.0;
  const Fractions wanted_bar{pt * target_o2, pt * target_he, pt * (1.0 - target_o2 - target_he)};

  FillPlan plan;
  Amounts amounts = amounts_from(p0, now, wanted_bar);
  // An amount of -0.4 bar passes as nothing to remove, while -0.6 bar forces a bleed-down. A
  // non-finite amount takes that path too.
  const auto is_without_removal = [](double amount) { return std::isfinite(amount) && amount >= -kStepThresholdBar; };
  const bool needs_bleed_down = !(is_without_removal(amounts.oxygen_bar) && is_without_removal(amounts.helium_bar) &&
                                  is_without_removal(amounts.air_bar));
  double start_bar = p0;
  if (needs_bleed_down) {
    const auto bleed_to = bleed_down_pressure(p0, now, wanted_bar);
    if (!bleed_to) {
      plan.warnings.push_back(to_tool_warning(advisory::BlendTargetUnreachable{}));
      // With no way to reach the target, the plan describes the cylinder as it is and has no
      // steps.
      plan.final_o2_percent = current.o2_percent;
      plan.final_he_percent = current.he_percent;
      plan.final_pressure_bar = p0;
      plan.start_pressure_bar = p0;
      return plan;
    }
    plan.warnings.push_back(to_tool_warning(advisory::BlendRequiresBleedDown{*bleed_to, p0}));
    plan.bleed_to_bar = *bleed_to;
    start_bar = *bleed_to;
    // Bleeding lowers the pressure but not the fractions, so the same content is used again with
    // the new start pressure. Keeping the first amounts would leave one of them negative.
    amounts = amounts_from(start_bar, now, wanted_bar);
  }
  plan.start_pressure_bar = start_bar;
  // A plan that needs a bleed-down is marked not valid although it may carry usable steps, and so
  // is one whose target is not above the current pressure.
  plan.is_valid = !needs_bleed_down && pt > p0;

  double p = start_bar;
  double p_o2 = p * now.o2;
  double p_he = p * now.he;
  // Reads the running pressure p by reference, so p must be updated before a percentage is taken.
  // An empty cylinder has no ratio and falls back on the percentage given.
  const auto percent_of = [&](double partial_bar, double fallback_percent) {
    return p > 0.0 ? partial_bar / p * 100.0 : fallback_percent;
  };
  const auto add_step = [&](BlendAction action, double amount) {
    // Small amounts are dropped, not carried over: leaving out 0.3 bar of helium makes the final
    // pressure 0.3 bar lower than the target. NaN is dropped here as well.
    if (!(amount > kStepThresholdBar)) return;
    p += amount;
    if (action == BlendAction::AddOxygen) p_o2 += amount;
    if (action == BlendAction::AddHelium) p_he += amount;
    // Only the oxygen part of air is tracked; its nitrogen shows up in p alone.
    if (action == BlendAction::AddAir) p_o2 += kAirO2Fraction * amount;
    BlendStep step;
    step.number = static_cast<std::uint32_t>(plan.steps.size() + 1);
    step.action = action;
    // Rounded for display only: 27.85 becomes 28, while p keeps the exact sum that the next steps
    // and the decanting build on.
    step.amount_bar = std::round(amount);
    step.after_o2_percent = percent_of(p_o2, current.o2_percent);
    step.after_he_percent = percent_of(p_he, current.he_percent);
    step.after_pressure_bar = p;
    step.instruction = step_instruction(action, step.amount_bar, p);
    plan.steps.push_back(std::move(step));
  };
  // The order fixes the step numbers and each step's pressure, because every call adds to the same
  // running totals.
  add_step(BlendAction::AddOxygen, amounts.oxygen_bar);
  add_step(BlendAction::AddHelium, amounts.helium_bar);
  add_step(BlendAction::AddAir, amounts.air_bar);

  // Taken from the running totals, so the result reflects the steps really listed and not the
  // target.
  plan.final_pressure_bar = p;
  plan.final_o2_percent = percent_of(p_o2, current.o2_percent);
  plan.final_he_percent = percent_of(p_he, current.he_percent);
  return plan;
}

// Checks run from the cylinder to the target and stop at the first failure, so the caller gets one
// sentence at a time.
std::expected<BlendingResult, std::string> checked_gas_blend(const BlendingInput& in) {
  const auto in_percent = [](double value) { return std::isfinite(value) && value >= 0.0 && value <= 100.0; };
  const TankState& now = in.current;
  if (!in_percent(now.o2_percent)) return std::unexpected("The cylinder's oxygen must be between 0 % and 100 %.");
  if (!in_percent(now.he_percent)) return std::unexpected("The cylinder's helium must be between 0 % and 100 %.");
  // The small excess lets percentages through whose sum passes 100 only by floating-point
  // rounding.
  if (now.o2_percent + now.he_percent > 100.000000001)
    return std::unexpected("The cylinder's oxygen and helium together cannot exceed 100 %.");
  // An empty cylinder at 0 bar is accepted here, whereas the target pressure further down must be
  // above 0.
  if (!(std::isfinite(now.pressure_bar) && now.pressure_bar >= 0.0 && now.pressure_bar <= kMaxToolCylinderBar))
    return std::unexpected(
        "The cylinder's pressure must be between 0 and 400 bar: no diving cylinder is rated for a higher fill.");
  if (auto mix = validate_mix_percentages(in.target.o2_percent, in.target.he_percent); !mix)
    return std::unexpected("Target " + lowered_first(mix.error()));
  if (!(std::isfinite(in.target_pressure_bar) && in.target_pressure_bar > 0.0 &&
        in.target_pressure_bar <= kMaxToolCylinderBar))
    return std::unexpected(
        "Target pressure must be more than 0 and at most 400 bar: no diving cylinder is rated for a higher fill.");
  return calculate_gas_blend(in);
}

BlendingResult calculate_gas_blend(const BlendingInput& in) {
  BlendingResult result;
  result.plan = plan_fill_steps(in.current, in.target, in.target_pressure_bar);
  std::vector<BlendStep>& steps = result.plan.steps;

  if (in.supply) {
    std::vector<SupplyStep> supply_steps;
    supply_steps.reserve(steps.size());
    for (BlendStep& step : steps) {
      // Takes the address of each step's decant slot, so the steps must not be added to or moved
      // until decant_fill_steps has filled them.
      supply_steps.push_back(SupplyStep{supply_gas_of(step.action), step.after_pressure_bar, &step.decant});
    }
    // Starts from the pressure after any bleed-down, since that is what the first source meets.
    result.supply_report = decant_fill_steps(*in.supply, supply_steps, result.plan.start_pressure_bar);
  }

  // A missing, non-finite or non-positive size just leaves the volumes out; no warning is raised.
  if (in.cylinder_size_l && std::isfinite(*in.cylinder_size_l) && *in.cylinder_size_l > 0.0) {
    AddedVolumes volumes;
    double running_bar = result.plan.start_pressure_bar;
    for (const BlendStep& step : steps) {
      // Bar gained times cylinder size gives litres at 1 bar: 27.85 bar in 12 L is about 334 L.
      // The exact step pressures are used because the step's own amount is rounded.
      const double litres = std::fmax(step.after_pressure_bar - running_bar, 0.0) * *in.cylinder_size_l;
      if (step.action == BlendAction::AddOxygen) volumes.oxygen_l += litres;
      if (step.action == BlendAction::AddHelium) volumes.helium_l += litres;
      if (step.action == BlendAction::AddAir) volumes.top_up_l += litres;
      running_bar = step.after_pressure_bar;
    }
    result.added_volumes = volumes;
  }

  // Gas filled warm settles to a lower pressure: fill to the pressure that cools to the plan's.
  if (in.fill_temperature_c && is_fill_temperature(*in.fill_temperature_c) &&
      (!in.settled_temperature_c || is_fill_temperature(*in.settled_temperature_c))) {
    const double fill_c = *in.fill_temperature_c;
    // Without a settled temperature the ratio is 1, so the fill pressures equal the planned ones.
    const double settled_c = in.settled_temperature_c.value_or(fill_c);
    // Pressure follows absolute temperature, hence kelvin: filled at 40 °C and settling at 20 °C
    // gives 313.15 / 293.15 = 1.068, so 200 bar must be filled to about 213.6.
    const double ratio = (fill_c + kZeroCelsiusK) / (settled_c + kZeroCelsiusK);
    for (BlendStep& step : steps) step.fill_to_bar = step.after_pressure_bar * ratio;
    result.fill_to_bar = result.plan.final_pressure_bar * ratio;
  }
  return result;
}

// Keys are written in the order of assignment. Optional values are left out when absent instead of
// being written as null.
nlohmann::ordered_json blending_result_json(const BlendingResult& result) {
  const FillPlan& plan = result.plan;
  nlohmann::ordered_json out;
  auto steps = nlohmann::ordered_json::array();
  for (const BlendStep& s : plan.steps) {
    nlohmann::ordered_json step;
    step["number"] = s.number;
    step["action"] = std::string(kActionNames[static_cast<std::size_t>(s.action)]);
    step["amountBar"] = s.amount_bar;
    step["afterO2Percent"] = s.after_o2_percent;
    step["afterHePercent"] = s.after_he_percent;
    step["afterPressureBar"] = s.after_pressure_bar;
    step["instruction"] = s.instruction;
    if (s.decant) step["decant"] = decant_plan_json(*s.decant);
    if (s.fill_to_bar) step["fillToBar"] = *s.fill_to_bar;
    steps.push_back(std::move(step));
  }
  out["steps"] = std::move(steps);
  out["finalO2Percent"] = plan.final_o2_percent;
  out["finalHePercent"] = plan.final_he_percent;
  out["finalN2Percent"] = 100.0 - plan.final_o2_percent - plan.final_he_percent;
  out["finalPressureBar"] = plan.final_pressure_bar;
  out["isValid"] = plan.is_valid;
  // Holds the plan's warnings only, and the key is dropped when there are none; supply problems
  // stay inside supplyReport.
  if (!plan.warnings.empty()) write_tool_warnings_field(out, plan.warnings);
  if (plan.bleed_to_bar) out["bleedToBar"] = *plan.bleed_to_bar;
  if (result.supply_report) out["supplyReport"] = supply_report_json(*result.supply_report);
  if (result.added_volumes) {
    nlohmann::ordered_json volumes;
    volumes["oxygenL"] = result.added_volumes->oxygen_l;
    volumes["heliumL"] = result.added_volumes->helium_l;
    volumes["topUpL"] = result.added_volumes->top_up_l;
    out["addedVolumes"] = std::move(volumes);
  }
  if (result.fill_to_bar) out["fillToBar"] = *result.fill_to_bar;
  return out;
}

}  // namespace benthorix::engine::tools
