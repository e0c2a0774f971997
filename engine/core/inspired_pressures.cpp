/*
 * Turns a gas mix, an ambient pressure and a breathing mode into inspired nitrogen, helium and
 * oxygen pressures. inspired_inert_pressures picks the path: open circuit goes to
 * alveolar_partial_pressures, a setpoint loop gets its setpoint from active_setpoint and passes it
 * to loop_partial_pressures, and manual or semi-closed loops settle a target ppO2 and hand it to
 * split_inert_pressures. The functions share no state, so each result depends on the arguments
 * alone. Inert gas is measured against ambient less water vapour, oxygen against full ambient
 * pressure.
 */
#include "engine/core/inspired_pressures.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/gas_properties.hpp"
#include "engine/core/invariant_reasons.hpp"
#include "engine/core/water.hpp"

namespace benthorix::engine::core {

namespace {

// fmax floors the result at 0 below the vapour pressure and also turns a NaN ambient into 0,
// because it returns the argument that is a number.
double alveolar_pressure(double ambient_bar) { return std::fmax(ambient_bar - kAlveolarWaterVapourBar, 0.0); }

}  // namespace

InspiredPressures alveolar_partial_pressures(double fo2, double fhe, double ambient_bar) {
  const double fn2 = nitrogen_fraction(fo2, fhe).value();
  const double alveolar = alveolar_pressure(ambient_bar);
  return InspiredPressures{
      .pp_n2 = PartialPressureBar::invariant(fn2 * alveolar, reason::kInertFractionTimesAlveolar),
      .pp_he = PartialPressureBar::invariant(fhe * alveolar, reason::kInertFractionTimesAlveolar),
      .pp_o2 = PpO2Bar::invariant(fo2 * ambient_bar, reason::kPpO2FractionTimesAmbient),
  };
}

// fn2 and fhe act as weights and need not add up to 1, since each is divided by their sum. At 5
// bar with setpoint 1.3 and 0.2 : 0.7, the inert total is 5 − 0.0627 − 1.3 = 3.6373 bar, giving
// 0.808 nitrogen and 2.829 helium.
InspiredPressures loop_inert_pressures(double ambient_bar, CcrSetpointBar setpoint, double fn2, double fhe) {
  // fmin keeps the setpoint when the ambient pressure is NaN.
  const double ppo2 = std::fmin(setpoint.value(), ambient_bar);
  double pp_n2 = 0.0;
  double pp_he = 0.0;
  const double inert_fractions = fn2 + fhe;
  // With both fractions 0 the division below would be 0/0 and yield NaN, so the zeros set above
  // stand.
  if (inert_fractions > 0.0) {
    // The floor matters near the surface: at 1.0 bar with setpoint 1.3, ppO2 is 1.0 and the
    // difference is −0.0627, which becomes 0.
    const double inert = std::fmax(alveolar_pressure(ambient_bar) - ppo2, 0.0);
    pp_n2 = inert * fn2 / inert_fractions;
    pp_he = inert * fhe / inert_fractions;
  }
  return InspiredPressures{
      .pp_n2 = PartialPressureBar::invariant(pp_n2, reason::kInertShareOfTotal),
      .pp_he = PartialPressureBar::invariant(pp_he, reason::kInertShareOfTotal),
      .pp_o2 = PpO2Bar::invariant(ppo2, reason::kPpO2SetpointOrAmbient),
  };
}

InspiredPressures loop_partial_pressures(double ambient_bar, CcrSetpointBar setpoint, double fo2, double fhe) {
  const double fn2 = nitrogen_fraction(fo2, fhe).value();
  // The inert pressures are fixed here from the setpoint, before oxygen may be raised below, so a
  // rich loop gas does not reduce them.
  InspiredPressures result = loop_inert_pressures(ambient_bar, setpoint, fn2, fhe);
  const double gas_ppo2 = fo2 * ambient_bar;
  // A NaN product compares false and leaves the setpoint result in place. At 6 bar with fO2 0.21
  // the gas gives 1.26, which replaces a setpoint of 0.7.
  if (gas_ppo2 > result.pp_o2.value()) {
    result.pp_o2 = PpO2Bar::invariant(std::fmin(gas_ppo2, ambient_bar), reason::kPpO2OxygenFractionAscii);
  }
  return result;
}

InspiredPressures split_inert_pressures(double ambient_bar, double target_ppo2_bar, double fo2, double fhe,
                                        const std::optional<input::InertSplit>& fallback) {
  const double fn2 = nitrogen_fraction(fo2, fhe).value();
  const double alveolar = alveolar_pressure(ambient_bar);
  // fmin keeps the target when fO2 × ambient is NaN.
  const double ppo2 = std::fmax(std::fmin(target_ppo2_bar, fo2 * ambient_bar), 0.0);
  // fmax takes A − ppO2 when the gas's own inert share is NaN.
  const double inert = std::fmax(std::fmax(alveolar - ppo2, alveolar * (1.0 - fo2)), 0.0);
  double w_n2 = 0.0;
  double w_he = 0.0;
  if (fn2 + fhe > 0.0) {
    w_n2 = fn2;
    w_he = fhe;
  } else if (fallback.has_value()) {
    // Negative or NaN shares count as 0, so −10 : 30 sends the whole inert part to helium.
    // Percentages can stand in for fractions because only their ratio is used.
    w_n2 = std::fmax(fallback->n2_percent, 0.0);
    w_he = std::fmax(fallback->he_percent, 0.0);
  }
  const double weights = w_n2 + w_he;
  double pp_n2 = 0.0;
  double pp_he = 0.0;
  // Without weights both pressures stay 0 even when the inert total is positive, as for pure
  // oxygen held below ambient with no fallback.
  if (weights > 0.0) {
    pp_n2 = inert * w_n2 / weights;
    pp_he = inert * w_he / weights;
  }
  return InspiredPressures{
      .pp_n2 = PartialPressureBar::invariant(pp_n2, reason::kInertShareOfTotal),
      .pp_he = PartialPressureBar::invariant(pp_he, reason::kInertShareOfTotal),
      .pp_o2 = PpO2Bar::invariant(ppo2, reason::kPpO2TargetOrAmbient),
  };
}

double scr_maintain_floor_ppo2(double floor_ppo2_bar, double fo2, double ambient_bar) {
  // The floor is returned only while the gas can supply it: with fO2 0.4 a floor of 1.2 holds at 4
  // bar but falls to 0.8 at 2 bar. A NaN product leaves the floor.
  return std::fmin(floor_ppo2_bar, fo2 * ambient_bar);
}

double scr_fixed_interval_ppo2(double interval_min, double metabolic_o2_l_per_min, double loop_volume_l, double fo2,
                               double ambient_bar) {
  const double drop =
      loop_volume_l > 0.0 ? (1.0 - fo2) * metabolic_o2_l_per_min * interval_min / loop_volume_l : 0.0;
  // A long interval can make the drop exceed the supply ppO2, so the result stops at 0.
  return std::fmax(fo2 * ambient_bar - drop, 0.0);
}

std::expected<double, std::string> scr_constant_flow_ppo2(double flow_l_per_min, double metabolic_o2_l_per_min,
                                                          double fo2, double ambient_bar) {
  const double q = flow_l_per_min;
  const double v = metabolic_o2_l_per_min;
  // This test must precede the division. Equal flows would divide by 0, and a smaller flow could
  // make both differences negative and look valid: 0.5 against 1.0 at fO2 0.4 gives −0.8 / −0.5 =
  // 1.6.
  if (q <= v) {
    return std::unexpected(fmt::format(
        "A {:.1f} L/min flow does not exceed the diver's own {:.1f} L/min oxygen consumption - the loop has no "
        "steady state",
        q, v));
  }
  // Oxygen left after consumption over total gas left: 10 L/min at fO2 0.4 with 1 L/min consumed
  // gives 3 / 9, or 1.0 bar at 3 bar ambient.
  const double loop_fo2 = (fo2 * q - v) / (q - v);
  if (loop_fo2 <= 0.0) {
    return std::unexpected(fmt::format("A {:.1f} L/min flow off this diluent leaves no oxygen in the loop", q));
  }
  return ambient_bar * loop_fo2;
}

std::expected<double, std::string> scr_loop_ppo2(const input::ScrModel& model, double fo2, double ambient_bar) {
  // std::visit needs an overload for each alternative, so a supply model added to the variant will
  // not compile until it is handled here. Only the constant-flow overload can return an error.
  struct Visitor {
    double fo2;
    double ambient_bar;
    std::expected<double, std::string> operator()(const input::ScrModel::MaintainFloor& m) const {
      return scr_maintain_floor_ppo2(m.floor_ppo2_bar, fo2, ambient_bar);
    }
    std::expected<double, std::string> operator()(const input::ScrModel::FixedInterval& m) const {
      return scr_fixed_interval_ppo2(m.interval_min, m.metabolic_o2_l_per_min, m.loop_volume_l, fo2, ambient_bar);
    }
    std::expected<double, std::string> operator()(const input::ScrModel::ConstantFlow& m) const {
      return scr_constant_flow_ppo2(m.flow_l_per_min, m.metabolic_o2_l_per_min, fo2, ambient_bar);
    }
  };
  return std::visit(Visitor{fo2, ambient_bar}, model.value);
}

CcrSetpointBar active_setpoint(const input::PlanConfig& config, double runtime_min, double depth_m, bool is_deco) {
  double v = kDefaultSetpointBar;
  if (is_deco && config.ccr_deco_setpoint_bar.has_value()) {
    v = *config.ccr_deco_setpoint_bar;
  } else {
    // The loop runs to the end without a break so that later entries override earlier ones. With
    // 0.7 from 0 m, 1.3 from 20 m and 1.0 from 40 min, a diver at 30 m gets 1.3 at 30 min and 1.0
    // at 50 min.
    for (const input::CcrSetpoint& entry : config.ccr_setpoints) {
      // Thresholds are inclusive. A depth entry is tested against the current depth, so it stops
      // applying once the diver is shallower than its value, while a time entry stays reached as
      // runtime grows.
      const bool reached = entry.switch_at.kind == input::SetpointSwitch::Kind::AtDepth
                               ? depth_m >= entry.switch_at.value
                               : runtime_min >= entry.switch_at.value;
      if (reached) v = entry.ppo2_bar;
    }
  }
  // This must come before the clamp: std::clamp would let NaN through and would turn infinity into
  // a limit instead of the default.
  if (!std::isfinite(v)) v = kDefaultSetpointBar;
  return CcrSetpointBar::invariant(std::clamp(v, kSetpointFloorBar, kSetpointCeilingBar), reason::kSetpointEnvelope);
}

// ambient_bar and depth_m must describe the same point, as neither is derived from or checked
// against the other. Depth, runtime and is_deco affect only the setpoint mode.
InspiredPressures inspired_inert_pressures(const input::PlanConfig& config, const gas::ResolvedGas& gas,
                                           double ambient_bar, double runtime_min, const gas::ResolvedGas* loop_gas,
                                           double depth_m, bool is_deco) {
  if (!config.ccr_mode) return alveolar_partial_pressures(gas.fo2, gas.fhe, ambient_bar);
  const gas::ResolvedGas& loop = loop_gas != nullptr ? *loop_gas : gas;
  struct Visitor {
    const input::PlanConfig& config;
    const gas::ResolvedGas& loop;
    double ambient_bar, runtime_min, depth_m;
    bool is_deco;
    InspiredPressures operator()(const input::LoopMode::Setpoint&) const {
      const CcrSetpointBar sp = active_setpoint(config, runtime_min, depth_m, is_deco);
      return loop_partial_pressures(ambient_bar, sp, loop.fo2, loop.fhe);
    }
    InspiredPressures operator()(const input::LoopMode::Manual& m) const {
      return split_inert_pressures(ambient_bar, m.target_ppo2_bar, loop.fo2, loop.fhe, m.inert_fallback);
    }
    InspiredPressures operator()(const input::LoopMode::SemiClosed& m) const {
      // The failure text is dropped here. Callers that need to show it must call scr_loop_ppo2
      // themselves.
      const double ppo2 = scr_loop_ppo2(m.model, loop.fo2, ambient_bar).value_or(0.0);
      return split_inert_pressures(ambient_bar, ppo2, loop.fo2, loop.fhe, m.inert_fallback);
    }
  };
  return std::visit(Visitor{config, loop, ambient_bar, runtime_min, depth_m, is_deco}, config.loop_mode.value);
}

}  // namespace benthorix::engine::core
