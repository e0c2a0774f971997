/*
 * Searches the ascent for one weight λ as layers of labels, one bucket per stop depth. Factors
 * that depend only on the dwell are computed once per search, and figures that depend on a pair of
 * depths once per step. A label is extended by copying its state, dwelling, checking both ceilings
 * against the next depth, pricing the step and flying the ascent. The new bucket is then pruned
 * and packed together in the arena before the next step stores its positions as parents. Links are
 * positions, so a label that has children must not move.
 */
#include "engine/hybrid/label_search.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/invariant_reasons.hpp"
#include "engine/core/water.hpp"
#include "engine/hybrid/dwell_ladder.hpp"
#include "engine/hybrid/hybrid_ceilings.hpp"
#include "engine/hybrid/model_limits.hpp"
#include "engine/hybrid/search_gas.hpp"
#include "engine/hybrid/stop_depths.hpp"
#include "engine/thalmann/kernel.hpp"
#include "engine/thalmann/rates.hpp"

namespace benthorix::engine::hybrid {
namespace {

using planner::buhlmann::kZhl16cCoefficients;
// Also the offset of the helium half in the flat factor arrays: nitrogen of compartment i sits at
// i, helium at kCompartments + i.
constexpr std::size_t kCompartments = planner::buhlmann::kZhl16cCompartmentCount;

// Stands in for a configured stop increment that is not finite or not above zero.
constexpr double kDefaultIncrementM = 3.0;
constexpr double kClearanceM = 0.1;       // a ceiling may lie this far below the next stop
constexpr double kLastStopMarginM = 0.1;  // legs from within this of the last stop rise at the last rate
// Floor for the divisor of the ascent time, so a zero, negative or NaN rate gives a slow ascent
// instead of a division by zero: 3 m then takes 30 min.
constexpr double kSlowestRateMPerMin = 0.1;
// Any λ below this counts as zero and switches the search to one child per label.
constexpr double kZeroLambda = 1e-9;

// The cost order of labels: ascending, a cost that is not a number after every number.
bool cost_before(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); }

// Open-circuit inert pressures of a gas at an ambient pressure, through the quantity checks.
InspiredInert inspired_on(const gas::ResolvedGas& gas, double ambient_bar) {
  // An ambient pressure below the water vapour pressure gives zero inert gas, not a negative
  // pressure.
  const double alveolar = std::fmax(ambient_bar - core::kAlveolarWaterVapourBar, 0.0);
  // Nitrogen is what oxygen and helium leave: 18/45 gives 1 − 0.18 − 0.45 = 0.37. The floor
  // absorbs a remainder that rounding has pushed just below zero.
  const double fn2 =
      core::NitrogenFraction::invariant(std::fmax(0.0, 1.0 - gas.fo2 - gas.fhe), core::reason::kNitrogenRemainder)
          .value();
  return {core::PartialPressureBar::invariant(fn2 * alveolar, core::reason::kInertFractionTimesAlveolar).value(),
          core::PartialPressureBar::invariant(gas.fhe * alveolar, core::reason::kInertFractionTimesAlveolar).value()};
}

// Depth to pressure by the setup's own surface pressure and gradient, so altitude and water type
// reach the search through these two figures alone.
double ambient_at(const SearchSetup& setup, double depth_m) {
  return core::AmbientPressureBar::invariant(setup.surface_bar + depth_m * setup.bar_per_metre,
                                             core::reason::kAmbientFromDepth)
      .value();
}

}  // namespace

// Gathers what depends on the two depths and the gas list but not on a label, so that a step with
// many parents and dwells pays for the exponentials once. The result fits only the setup it was
// made from: its gas vectors are indexed like setup.gases and its decays follow the start's
// variant.
SearchLeg search_leg(const SearchSetup& setup, std::size_t m) {
  SearchLeg leg;
  leg.x_m = setup.depths[m];
  leg.y_m = setup.depths[m + 1];
  leg.p_x = ambient_at(setup, leg.x_m);
  leg.p_y = ambient_at(setup, leg.y_m);
  const double distance = std::fmax(leg.x_m - leg.y_m, 0.0);
  // With the last stop at 3 m, the leg 3 to 0 m takes the last rate and 6 to 3 m the rate between
  // stops, as 6 lies above 3.1. A leg ending at 0 m takes the last rate from whatever depth it
  // starts.
  const bool last_rate =
      leg.y_m == 0.0 || (leg.x_m <= setup.last_stop_depth_m + kLastStopMarginM && leg.y_m < leg.x_m);
  const double rate = last_rate ? setup.last_stop_to_surface_m_per_min : setup.between_stops_m_per_min;
  const double minutes = distance / std::fmax(rate, kSlowestRateMPerMin);
  // A time that is not finite becomes zero, which makes the leg a jump without gas loading and
  // keeps infinities out of the costs and runtimes.
  leg.ascent_min = std::isfinite(minutes) ? minutes : 0.0;
  leg.ascent_s = leg.ascent_min * 60.0;
  leg.dwell_inspired.reserve(setup.gases.size());
  leg.end_inspired.reserve(setup.gases.size());
  for (const gas::ResolvedGas& gas : setup.gases) {
    leg.dwell_inspired.push_back(inspired_on(gas, leg.p_x));
    leg.end_inspired.push_back(inspired_on(gas, leg.p_y));
  }
  // Guards the division by the ascent time when a leg is flown; the Schreiner decays below are
  // filled, and later read, only when this is set.
  leg.ascent_moves = leg.ascent_min > 0.0;
  const auto rates = thalmann::rates_for(setup.start.variant);
  // The decays belong to one sub-step, not to the whole ascent. The sub-step count comes from the
  // kernel, so the length used here must stay the one its segment integration uses.
  const double sub_step_min = leg.ascent_min / static_cast<double>(thalmann::sub_step_count(leg.ascent_min));
  thalmann::step_decays(rates, sub_step_min, std::span(leg.thalmann_sub_step_decay).first(rates.size()));
  if (leg.ascent_moves) {
    for (std::size_t i = 0; i < kCompartments; ++i) {
      const double n2_k = planner::buhlmann::kLn2 / kZhl16cCoefficients[i].n2_half_time_min;
      const double he_k = planner::buhlmann::kLn2 / kZhl16cCoefficients[i].he_half_time_min;
      leg.schreiner_decay[i] = std::exp(-n2_k * leg.ascent_min);
      leg.schreiner_decay[kCompartments + i] = std::exp(-he_k * leg.ascent_min);
    }
  }
  return leg;
}

namespace {

// p ← Pi0 + R(t − 1/k) − (Pi0 − p − R/k)·e^(−kt)
double schreiner(double tension, double inspired_start, double rate, double k, double minutes, double decay) {
  // The decay is passed in because it is shared by the whole step, and it must be e^(−k·minutes)
  // for the same k and minutes. With rate 0 the formula shrinks to Pi0 + (p − Pi0)·decay, the
  // constant-depth Haldane result.
  return inspired_start + rate * (minutes - 1.0 / k) - (inspired_start - tension - rate / k) * decay;
}

// The ascent of one leg on gas `g`: Schreiner for the Bühlmann tensions, the kernel's segment
// integration for the Thalmann ones, between the gas's inspired pressures at P_x and at P_y.
void fly_leg(const SearchLeg& leg, std::size_t g, SearchState& state) {
  // A gas index outside the list reads as zero inspired inert gas instead of reading past the
  // vector.
  const InspiredInert start = g < leg.dwell_inspired.size() ? leg.dwell_inspired[g] : InspiredInert{};
  const InspiredInert end = g < leg.end_inspired.size() ? leg.end_inspired[g] : InspiredInert{};
  if (leg.ascent_moves) {
    const double minutes = leg.ascent_min;
    // The pressure change per minute runs from this gas at the stop to the same gas at the next
    // depth. The gas breathed during the dwell plays no part, so a switch takes effect at the
    // start of the ascent.
    const double n2_rate = (end.n2_bar - start.n2_bar) / minutes;
    const double he_rate = (end.he_bar - start.he_bar) / minutes;
    for (std::size_t i = 0; i < kCompartments; ++i) {
      const double n2_k = planner::buhlmann::kLn2 / kZhl16cCoefficients[i].n2_half_time_min;
      const double he_k = planner::buhlmann::kLn2 / kZhl16cCoefficients[i].he_half_time_min;
      state.buhlmann.n2_bar[i] =
          schreiner(state.buhlmann.n2_bar[i], start.n2_bar, n2_rate, n2_k, minutes, leg.schreiner_decay[i]);
      state.buhlmann.he_bar[i] = schreiner(state.buhlmann.he_bar[i], start.he_bar, he_rate, he_k, minutes,
                                           leg.schreiner_decay[kCompartments + i]);
    }
  }
  const auto rates = thalmann::rates_for(state.variant);
  thalmann::integrate_segment(rates, std::span(leg.thalmann_sub_step_decay).first(rates.size()),
                              state.thalmann.n2_span(), state.thalmann.he_span(), start.n2_bar, start.he_bar,
                              end.n2_bar, end.he_bar, leg.p_x, leg.p_y, leg.ascent_min);
}

// t seconds at the leg's upper depth on gas g: Haldane by the dwell's factors, the Thalmann kernel
// with P_x as the crossover.
void dwell(const SearchSetup& setup, const SearchLeg& leg, std::size_t k, std::size_t g, SearchState& state) {
  // The index k selects the ladder entry, its Haldane factors and its Thalmann decays together;
  // the three lists must keep the same order and length.
  const InspiredInert inspired = g < leg.dwell_inspired.size() ? leg.dwell_inspired[g] : InspiredInert{};
  const auto& factors = setup.dwell_factors[k];
  for (std::size_t i = 0; i < kCompartments; ++i) {
    // The gap to the inspired pressure shrinks by the factor: tension 3.0, inspired 1.0 and factor
    // 0.5 give 2.0 bar.
    state.buhlmann.n2_bar[i] = inspired.n2_bar + (state.buhlmann.n2_bar[i] - inspired.n2_bar) * factors[i];
    state.buhlmann.he_bar[i] =
        inspired.he_bar + (state.buhlmann.he_bar[i] - inspired.he_bar) * factors[kCompartments + i];
  }
  const auto rates = thalmann::rates_for(state.variant);
  thalmann::step(rates, std::span(setup.thalmann_dwell_decays[k]).first(rates.size()), state.thalmann.n2_span(),
                 state.thalmann.he_span(), setup.ladder[k].value() / 60.0, inspired.n2_bar, inspired.he_bar, leg.p_x);
}

// Moves the labels of a pruned bucket that were created in this step down over the pruned ones, so
// the arena holds only labels a path can still reach. Nothing refers to them yet.
void compact_tail(std::vector<SearchLabel>& arena, std::size_t tail_start, std::vector<std::size_t>& bucket) {
  // Visits the survivors by arena position while leaving the bucket's own order alone, as that
  // order may be the cost order made by the cap. With tail_start 5 and bucket {9, 6}, label 6
  // moves to 5 and 9 to 6, and the bucket becomes {6, 5}.
  std::vector<std::size_t> order(bucket.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return bucket[a] < bucket[b]; });
  std::size_t slot = tail_start;
  for (const std::size_t i : order) {
    // In ascending order a source position is never below the slot being filled, so no survivor is
    // overwritten before it has moved.
    if (bucket[i] != slot) arena[slot] = arena[bucket[i]];
    bucket[i] = slot++;
  }
  arena.resize(slot);
}

}  // namespace

// Turns the configuration into figures the λ runs can share. The setup keeps only a span over the
// gases, so the caller's gas list must outlive it.
SearchSetup make_search_setup(const HybridState& start, double start_runtime_s, double start_depth_m,
                              std::span<const gas::ResolvedGas> gases, std::size_t start_gas_index,
                              const input::PlanConfig& config, const input::HybridPlanConfig& hybrid,
                              double surface_bar, double bar_per_metre) {
  SearchSetup setup;
  setup.start = search_state_of(start);
  setup.start_runtime_s = start_runtime_s;
  setup.start_gas_index = start_gas_index;
  setup.gases = gases;
  setup.frontier = hybrid.frontier_config.value_or(input::FrontierConfig{});
  setup.gf_low = config.gf_low;
  setup.ppo2_limit_bar = config.max_ppo2_deco;
  setup.between_stops_m_per_min = config.ascent_rates.between_stops;
  setup.last_stop_to_surface_m_per_min = config.ascent_rates.last_stop_to_surface;
  const double last_stop = config.last_stop_depth_m;
  const double increment = config.stop_increment_m;
  // Zero here means the surface is the last stop; negative and non-finite settings end up the same
  // way.
  setup.last_stop_depth_m = std::isfinite(last_stop) && last_stop > 0.0 ? last_stop : 0.0;
  const double stop_increment = std::isfinite(increment) && increment > 0.0 ? increment : kDefaultIncrementM;
  setup.surface_bar = surface_bar;
  setup.bar_per_metre = bar_per_metre;
  // The gases' switch depths are passed in with the regular stops, so the list also depends on the
  // gases and not only on the increment.
  setup.depths = stop_depth_list(start_depth_m, setup.last_stop_depth_m, stop_increment, collect_switch_depths(gases));
  setup.ladder = dwell_ladder(setup.frontier.dwell_step_s, setup.frontier.max_dwell_per_stop_s);
  setup.dwell_factors.resize(setup.ladder.size());
  setup.thalmann_dwell_decays.resize(setup.ladder.size());
  const auto rates = thalmann::rates_for(setup.start.variant);
  for (std::size_t k = 0; k < setup.ladder.size(); ++k) {
    const double minutes = setup.ladder[k].value() / 60.0;
    for (std::size_t i = 0; i < kCompartments; ++i) {
      // Minutes over half-time is the number of half-times spent: a 5 min dwell leaves half the
      // gap in a 5 min compartment, and a zero dwell gives the factor 1.
      setup.dwell_factors[k][i] = std::exp2(-minutes / kZhl16cCoefficients[i].n2_half_time_min);
      setup.dwell_factors[k][kCompartments + i] = std::exp2(-minutes / kZhl16cCoefficients[i].he_half_time_min);
    }
    thalmann::step_decays(rates, minutes, std::span(setup.thalmann_dwell_decays[k]).first(rates.size()));
  }
  return setup;
}

// Lower is better in all three figures. The tolerance lets two near-equal labels dominate each
// other, so callers that remove labels must test both directions. A NaN in any figure makes the
// comparison false, so such a label neither dominates nor is dominated.
bool dominates(const SearchLabel& a, const SearchLabel& b, double epsilon) {
  return a.cost <= b.cost + epsilon && a.buhlmann_ratio <= b.buhlmann_ratio + epsilon &&
         a.thalmann_ratio <= b.thalmann_ratio + epsilon;
}

std::uint64_t prune_bucket(std::vector<std::size_t>& bucket, std::span<const SearchLabel> arena, double epsilon,
                           std::uint64_t max_labels) {
  // Returns before the cap is looked at, so a lone label survives even a cap of 0. The λ 0 run,
  // with its single label per depth, relies on this.
  if (bucket.size() <= 1) return 0;
  std::uint64_t pruned = 0;
  std::vector<char> alive(bucket.size(), 1);
  for (std::size_t i = 0; i < bucket.size(); ++i) {
    // A removed label no longer removes others. Dominance within a tolerance is not transitive, so
    // the bucket's order can decide which labels survive.
    if (!alive[i]) continue;
    const SearchLabel& a = arena[bucket[i]];
    for (std::size_t j = 0; j < bucket.size(); ++j) {
      if (j == i || !alive[j]) continue;
      const SearchLabel& b = arena[bucket[j]];
      // Mutual dominance means the two are equal within epsilon. Without the second test the
      // earlier of such a pair would remove the later one.
      if (dominates(a, b, epsilon) && !dominates(b, a, epsilon)) {
        alive[j] = 0;
        ++pruned;
      }
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < bucket.size(); ++i) {
    if (alive[i]) bucket[kept++] = bucket[i];
  }
  bucket.resize(kept);
  if (bucket.size() > max_labels) {
    // Plain < on costs with NaN is not the strict weak ordering the sort requires; cost_before
    // supplies one. Stability keeps equal costs in bucket order, so the cut is repeatable.
    std::stable_sort(bucket.begin(), bucket.end(),
                     [&](std::size_t a, std::size_t b) { return cost_before(arena[a].cost, arena[b].cost); });
    pruned += bucket.size() - max_labels;
    bucket.resize(static_cast<std::size_t>(max_labels));
  }
  return pruned;
}

// Works on a copy of the parent's state, so one parent can be extended by the whole ladder. The
// order matters: the ceiling and the risk sums judge the tissues as they leave the stop, the
// ratios as they arrive at the next depth.
std::optional<SearchLabel> successor(const SearchSetup& setup, const SearchLeg& leg, const SearchLabel& parent,
                                     std::size_t parent_position, std::size_t dwell_index, double lambda) {
  SearchState state = parent.state;
  const double t = setup.ladder[dwell_index].value();
  // A zero dwell leaves the tissues untouched and skips the gas choice for this depth.
  if (t > 0.0) {
    const std::size_t g = search_gas_at_depth(setup.gases, leg.x_m, setup.surface_bar, setup.bar_per_metre,
                                              setup.ppo2_limit_bar, parent.gas_index);
    dwell(setup, leg, dwell_index, g, state);
  }
  // The deeper ceiling counts, so both models have to permit the ascent.
  const double ceiling =
      std::fmax(buhlmann_ceiling_depth(state, setup.gf_low, setup.surface_bar, setup.bar_per_metre),
                thalmann_ceiling_depth(state, setup.surface_bar, setup.bar_per_metre));
  // For a next depth of 6 m a ceiling of 6.1 m still passes and 6.2 m makes this dwell infeasible.
  if (ceiling > leg.y_m + kClearanceM) return std::nullopt;

  const double sum_b = buhlmann_risk_sum(state, leg.p_y);
  const double sum_t = thalmann_risk_sum(state, leg.p_y, setup.surface_bar);
  const std::size_t g2 = search_gas_at_depth(setup.gases, leg.y_m, setup.surface_bar, setup.bar_per_metre,
                                             setup.ppo2_limit_bar, parent.gas_index);
  const double weighted = setup.frontier.buhlmann_weight * sum_b + setup.frontier.thalmann_weight * sum_t;
  // Cost is in seconds, with the risk charged over the ascent time only. A 60 s dwell, a 20 s
  // ascent, λ 2.5 and a weighted risk of 0.4 cost 60 + 20 + 2.5·20·0.4 = 100.
  const double step_cost = t + leg.ascent_s + lambda * leg.ascent_s * weighted;
  fly_leg(leg, g2, state);

  SearchLabel child;
  child.parent = parent_position;
  child.state = state;
  child.depth_m = leg.y_m;
  child.cost = parent.cost + step_cost;
  child.buhlmann_ratio = buhlmann_ratio(state, leg.p_y);
  child.thalmann_ratio = thalmann_ratio(state, leg.p_y, setup.surface_bar);
  child.gas_index = g2;
  child.dwell_s = t;
  child.runtime_s = parent.runtime_s + t + leg.ascent_s;
  return child;
}

// Advances one bucket through the depths and returns the labels that reach the last one. An empty
// surfaced list means that the time ran out or that some bucket ended up empty; timeout_hit tells
// the two apart.
LambdaRun label_search(const SearchSetup& setup, double lambda, const SearchClock& clock) {
  const auto started = clock();
  LambdaRun run;
  run.lambda = lambda;
  const std::vector<double>& depths = setup.depths;
  const std::size_t h = depths.size();
  const std::size_t ladder_size = setup.ladder.size();
  // At least 1, because a single label passes the pruning even when the configured cap is 0.
  const std::size_t bucket_cap = static_cast<std::size_t>(std::max<std::uint64_t>(setup.frontier.max_labels_per_depth, 1));
  const std::size_t widest = bucket_cap * ladder_size;
  // Room for the root, a full bucket per later depth and one unpruned step. With cap 150, 10
  // dwells and 20 depths that is 1 + 19·150 + 1500 = 4351 labels.
  run.arena.reserve(1 + (h > 0 ? h - 1 : 0) * bucket_cap + widest);
  std::vector<std::size_t> current;
  std::vector<std::size_t> next;
  current.reserve(widest);
  next.reserve(widest);

  // The root keeps cost 0 and kNoParent, which ends every walk back along the parents.
  SearchLabel root;
  root.state = setup.start;
  root.depth_m = h > 0 ? depths[0] : 0.0;
  root.gas_index = setup.start_gas_index;
  root.runtime_s = setup.start_runtime_s;
  const double p_root = ambient_at(setup, root.depth_m);
  root.buhlmann_ratio = buhlmann_ratio(root.state, p_root);
  root.thalmann_ratio = thalmann_ratio(root.state, p_root, setup.surface_bar);
  run.arena.push_back(root);
  current.push_back(0);
  run.labels_created = 1;

  // With fewer than two depths there is no leg, and the root itself is returned as surfaced.
  for (std::size_t m = 0; m + 1 < h; ++m) {
    // The budget is read once per step, not per label, so a step that has begun runs to its end
    // and can overshoot the limit.
    const std::uint64_t elapsed = elapsed_whole_ms(started, clock());
    if (elapsed > setup.frontier.max_runtime_ms) {
      run.timeout_hit = true;
      run.elapsed_ms = elapsed;
      return run;
    }
    // After an infeasible step the bucket stays empty through the remaining depths, as nothing is
    // left to extend.
    next.clear();
    if (!current.empty()) {
      const SearchLeg leg = search_leg(setup, m);
      // Labels from here on were created in this step and have no children, so they alone may be
      // moved when the bucket is packed.
      const std::size_t tail_start = run.arena.size();
      for (const std::size_t position : current) {
        const SearchLabel parent = run.arena[position];  // a copy: the arena grows below
        for (std::size_t k = 0; k < ladder_size; ++k) {
          std::optional<SearchLabel> child = successor(setup, leg, parent, position, k, lambda);
          // The ladder ascends, so a dwell too short to clear the ceiling is passed over and
          // longer ones are still tried.
          if (!child) continue;
          run.arena.push_back(*child);
          next.push_back(run.arena.size() - 1);
          ++run.labels_created;
          // λ 0 keeps only the shortest feasible dwell: the fastest schedule.
          if (lambda < kZeroLambda) break;
        }
      }
      if (next.size() > 1) {
        run.labels_pruned +=
            prune_bucket(next, run.arena, setup.frontier.dominance_epsilon, setup.frontier.max_labels_per_depth);
        // Must run before the next step, whose labels store these positions as their parents.
        compact_tail(run.arena, tail_start, next);
      }
    }
    // Measured after pruning, so it reports the labels carried forward and not the peak during the
    // step.
    run.max_labels_at_depth = std::max<std::uint64_t>(run.max_labels_at_depth, next.size());
    std::swap(current, next);
  }
  // The last swap left the final depth's bucket in current.
  run.surfaced = current;
  run.elapsed_ms = elapsed_whole_ms(started, clock());
  return run;
}

}  // namespace benthorix::engine::hybrid
