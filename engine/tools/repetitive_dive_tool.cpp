/*
 * Works out how an earlier dive affects the next one. The task validates its input, builds a plan
 * holding the previous dive and surface interval, and asks for the no-decompression limit of the
 * next depth with and without that history. The same plan is then replayed through the chosen
 * decompression model to read the oxygen load and tissue state with which the next dive starts.
 * Both models' replays are reduced to one common form, so only the surfacing limit differs when
 * the leading compartment is computed.
 */
#include "engine/tools/repetitive_dive_tool.hpp"

#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/water.hpp"
#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"
#include "engine/planner/series_replay.hpp"
#include "engine/planner/surface_pressure.hpp"
#include "engine/thalmann/thalmann_scenario.hpp"
#include "engine/thalmann/thalmann_series.hpp"
#include "engine/tools/tool_result_fields.hpp"

namespace benthorix::engine::tools {
namespace {

// Common form of both models' replays. The first field belongs to the end of the last replayed
// dive, while oxygen and tissues describe the start of the next one, after the surface interval.
struct Replayed {
  double cns_after_dive_percent = 0.0;
  core::OxygenLoad oxygen{};
  std::vector<planner::CompartmentReport> tissues{};
};

// A template because the two models return different replay types. It leaves the tissues empty,
// since the report must come from the model that made them; the caller has to fill them in. An
// empty result means no dive was replayed.
template <class Replay>
std::optional<Replayed> replayed(const Replay& replay) {
  if (replay.dives.empty()) return std::nullopt;
  return Replayed{replay.dives.back().exit_cns_percent, replay.start_state.oxygen, {}};
}

// The greatest compartment loading as a percentage of its surfacing limit; NaN loadings are skipped.
template <class Limit>
double leading_loading_percent(std::span<const planner::CompartmentReport> tissues, Limit surfacing_limit) {
  double leading = 0.0;
  for (const auto& row : tissues) {
    const double limit = surfacing_limit(row.m_value);
    // A limit at or near zero counts as no loading, which avoids a division that would give
    // infinity or a meaningless percentage. Nitrogen and helium are added because they load a
    // compartment together.
    const double loading = limit > 1e-9 ? (row.n2_loading + row.he_loading) / limit * 100.0 : 0.0;
    if (!std::isnan(loading)) leading = std::fmax(leading, loading);
  }
  return leading;
}

}  // namespace

input::ReadResult<RepetitiveDiveInput> deserialize_repetitive_dive_input(const nlohmann::json& value) {
  using R = RepetitiveDiveInput;
  using input::field;
  using input::FieldPolicy;
  // The row order is the order of values in the array form. The two OptionalByPosition fields are
  // not both at the end: thalmannVariant stands before the required waterType.
  static constexpr std::array<input::Field<R>, 9> kFields{
      field<&R::previous, deserialize_previous_dive>("previous", FieldPolicy::Required),
      field<&R::surface_interval_min, input::read_f64>("surfaceIntervalMin", FieldPolicy::Required),
      field<&R::next, deserialize_next_dive>("next", FieldPolicy::Required),
      field<&R::algorithm, deserialize_tool_algorithm>("algorithm", FieldPolicy::Required),
      field<&R::gf_low, input::read_f64>("gfLow", FieldPolicy::Required),
      field<&R::gf_high, input::read_f64>("gfHigh", FieldPolicy::Required),
      field<&R::thalmann_variant, input::read_optional<input::deserialize_thalmann_variant>>(
          "thalmannVariant", FieldPolicy::OptionalByPosition),
      field<&R::water_type, deserialize_water_type>("waterType", FieldPolicy::Required),
      field<&R::altitude_m, input::read_optional<input::read_f64>>("altitudeM", FieldPolicy::OptionalByPosition),
  };
  return input::read_record(value, input::RecordShape{"RepetitiveDiveInput"}, kFields);
}

std::expected<RepetitiveLoading, std::string> repetitive_loading(const input::PlanInput& series) {
  const input::PlanConfig& config = series.config;
  // Must come first: below this point everything that is not Bühlmann is treated as Thalmann.
  if (config.algorithm != input::DecoAlgorithm::Buhlmann && config.algorithm != input::DecoAlgorithm::Thalmann) {
    return std::unexpected("Repetitive loading is available for Bühlmann and Thalmann only.");
  }
  const double surface_bar = core::surface_pressure_at_altitude(config.altitude_m);
  std::optional<Replayed> state;
  // Only the Bühlmann branch sets and uses this; the Thalmann limit ignores gradient factors.
  double gf_high = 1.0;
  if (config.algorithm == input::DecoAlgorithm::Buhlmann) {
    const planner::buhlmann::Zhl16c model{};
    const auto replay = planner::replay_series(model, series, surface_bar);
    state = replayed(replay);
    // The report is taken from the start state of the next dive, with the surface pressure as
    // ambient, so the M-values are those for surfacing.
    if (state) state->tissues = model.tissue_report(replay.start_state.tissues, surface_bar, surface_bar);
    gf_high = config.gf_high;
  } else {
    const auto replay = thalmann::replay_series(config.thalmann_variant, series, surface_bar);
    state = replayed(replay);
    if (state) {
      // The variant must be the one used for the replay, because its model interprets the tissue
      // state. The last argument is the surface pressure as converted for the model, not the raw
      // value passed before it.
      state->tissues = thalmann::thalmann_model_for(config.thalmann_variant)
                           .tissue_report(replay.start_state.tissues, surface_bar,
                                          planner::model_surface_pressure(surface_bar));
    }
  }
  if (!state) return std::unexpected("The previous dive could not be replayed.");
  if (state->tissues.empty()) return std::unexpected("This model publishes no tissue state.");

  RepetitiveLoading loading;
  loading.cns_after_dive_percent = state->cns_after_dive_percent;
  loading.cns_now_percent = state->oxygen.cns_percent;
  loading.otu = state->oxygen.otu;
  // The gradient factor allows only part of the span between surface pressure and M-value. With a
  // surface of 1.0 bar, an M-value of 2.0 and a factor of 0.8 the limit is 1.8 bar, so a loading
  // of 1.5 bar counts as 83.3 %. Thalmann rows use their M-value unchanged.
  if (config.algorithm == input::DecoAlgorithm::Buhlmann) {
    loading.leading_loading_percent = leading_loading_percent(
        state->tissues, [&](double m_value) { return surface_bar + gf_high * (m_value - surface_bar); });
  } else {
    loading.leading_loading_percent = leading_loading_percent(state->tissues, [](double m_value) { return m_value; });
  }
  return loading;
}

std::expected<RepetitiveDiveResult, std::string> repetitive_dive_task(const RepetitiveDiveInput& in) {
  // Checks run from the previous dive to the next dive and then the model settings, and the first
  // failure is returned. The plans below are built only from input that passed.
  if (auto message = validate_previous_dive(in.previous, in.surface_interval_min)) {
    return std::unexpected(std::move(*message));
  }
  if (auto message = check_dive_depth_and_gas("Next dive", in.next.depth_m, in.next.gas)) {
    return std::unexpected(std::move(*message));
  }
  auto settings = validate_tool_model_settings(in.algorithm, in.gf_low, in.gf_high, in.thalmann_variant,
                                               in.water_type, in.altitude_m);
  if (!settings) return std::unexpected(std::move(settings.error()));

  const GasMix& gas = in.next.gas;
  auto series = plan_previous_dive(*settings, in.next.depth_m, gas.o2_percent, gas.he_percent, in.previous,
                                   in.surface_interval_min);
  if (!series) return std::unexpected(std::move(series.error()));
  // Uses the same settings, depth and gas as the series but takes no previous dive, so it serves
  // as the baseline for a diver without residual gas.
  const input::PlanInput fresh_request =
      tool_dive_plan_input(*settings, in.next.depth_m, 1.0, gas.o2_percent, gas.he_percent);

  // Both limits are requested with identical arguments, so a difference between them comes from
  // the dive history alone.
  auto next = plan::ndl_for_level(*series, 0, false);
  if (!next) return std::unexpected(std::move(next.error()));
  auto fresh = plan::ndl_for_level(fresh_request, 0, false);
  if (!fresh) return std::unexpected(std::move(fresh.error()));
  auto loading = repetitive_loading(*series);
  if (!loading) return std::unexpected(std::move(loading.error()));

  RepetitiveDiveResult result;
  result.loading = *loading;
  result.next_ndl_min = next->ndl_min;
  result.fresh_ndl_min = fresh->ndl_min;
  // The cap is taken from the repetitive calculation; the one from the fresh calculation is not
  // reported.
  result.cap_min = next->cap_min;
  return result;
}

nlohmann::ordered_json repetitive_dive_result_json(const RepetitiveDiveResult& result) {
  nlohmann::ordered_json out;
  out["cnsAfterDivePercent"] = result.loading.cns_after_dive_percent;
  out["cnsNowPercent"] = result.loading.cns_now_percent;
  out["otu"] = result.loading.otu;
  // The two limits go through the optional writer, while the cap is written directly as a plain
  // number.
  write_optional_count_field(out, "nextNdlMin", result.next_ndl_min);
  write_optional_count_field(out, "freshNdlMin", result.fresh_ndl_min);
  out["capMin"] = result.cap_min;
  out["leadingLoadingPercent"] = result.loading.leading_loading_percent;
  return out;
}

}  // namespace benthorix::engine::tools
