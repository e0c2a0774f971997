/*
 * Turns a typed advisory into the warning a tool returns. A visitor words the sentence from the
 * advisory's own figures, and the variant's index then picks severity and code from two parallel
 * tables. The compiler insists on a sentence for each alternative but does not check that the
 * table rows line up with MixAdvisory, so a change to its order must be made in both tables too.
 */
#include "engine/tools/mix_advisory.hpp"

#include <fmt/format.h>

#include <cmath>

#include "engine/plan/message_number.hpp"

namespace benthorix::engine::tools {
namespace {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
// clang 16 has no deduction of aggregate template arguments yet.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// Gives the sentences one rounding rule. An exact tie goes to the even digit: 1.25 with one
// decimal gives 1.2, and 62.5 with none gives 62.
std::string fixed(double value, int decimals) { return plan::fixed_number(value, decimals); }

}  // namespace

// std::visit needs the same return type from each lambda, which is why fixed sentences are wrapped
// in std::string and not returned as literals. The parameter shares its name with the namespace,
// but a using-directive looks up namespaces only.
std::string advisory_message(const MixAdvisory& advisory) {
  using namespace advisory;
  return std::visit(
      Overloaded{
          [](const MixDensityAboveLimit& a) {
            return fmt::format("Too dense at this depth, past the {} g/L limit. Adding helium is highly recommended.",
                               fixed(a.limit_gl, 1));
          },
          [](const MixDensityAboveAdvisory& a) {
            return fmt::format("Getting dense at this depth, past the {} g/L advisory. Consider adding helium.",
                               fixed(a.advisory_gl, 1));
          },
          [](const MixHeliumFreeTooDeep& a) {
            return fmt::format("No helium past {} m {}: add helium for this depth.", fixed(a.threshold_m, 0),
                               a.is_diluent ? "as a diluent" : "on open circuit");
          },
          [](const MixEadAboveAdvisory& a) {
            return fmt::format("More narcotic than the {} m you have set as your limit", fixed(a.advisory_m, 0));
          },
          [](const MixPpo2AboveAbsolute& a) {
            return fmt::format("Oxygen pressure past the {} bar ceiling at this depth", fixed(a.ceiling_bar, 1));
          },
          [](const MixPpo2AboveTarget& a) {
            return fmt::format("Oxygen pressure past your {} bar target", fixed(a.target_bar, 1));
          },
          [](const MixModShallowerThanDepth& a) {
            return fmt::format("Past its oxygen limit at {} m: this mix is safe only to {} m", fixed(a.depth_m, 0),
                               fixed(a.mod_m, 0));
          },
          [](const MixHypoxic& a) {
            // Two decimals, since with one the 0.16 bar floor would read as 0.2.
            std::string text = fmt::format("Not enough oxygen to breathe here: ppO₂ {} bar is below the {} bar floor",
                                           fixed(a.ppo2_bar, 2), fixed(a.floor_bar, 2));
            // The tail brings its own full stop and space, so without a depth the sentence ends
            // bare.
            if (a.breathable_from_m > 0.0) text += fmt::format(". Breathable from {} m", fixed(a.breathable_from_m, 1));
            return text;
          },
          [](const MixNearHypoxic& a) {
            return fmt::format("Oxygen is thin here: ppO₂ {} bar, below the {} bar advisory", fixed(a.ppo2_bar, 2),
                               fixed(a.advisory_bar, 2));
          },
          [](const SupplyTargetSizeInvalid&) {
            return std::string("Target cylinder size must be a positive number of litres");
          },
          [](const SupplySourceSizeInvalid& a) {
            return fmt::format("{} source {}: cylinder size must be a positive number of litres", a.label,
                               a.source_number);
          },
          [](const SupplySourcePressureInvalid& a) {
            return fmt::format("{} source {}: pressure must be a non-negative number of bar", a.label, a.source_number);
          },
          [](const SupplySourcesTruncated& a) {
            return fmt::format("{}: only the first {} source cylinders are used", a.label, a.count);
          },
          [](const SupplyStepNotPlannable& a) { return a.message; },
          [](const BlendRequiresBleedDown& a) {
            // Bleeding a little too far still leaves room for the mix, while stopping too high
            // does not. So 57.9 is floored to 57, where rounding to nearest would say 58; the
            // current pressure is only rounded.
            return fmt::format(
                "Bleed the cylinder from {} bar down to {} bar first: it already holds more of one gas than this mix "
                "allows",
                fixed(a.current_bar, 0), fixed(std::floor(a.bleed_to_bar), 0));
          },
          [](const BlendTargetUnreachable&) {
            return std::string("This mix cannot be made by adding oxygen, helium and air to this cylinder");
          },
          [](const GasTemperatureOutOfRange& a) {
            // The range and the 0 °C are literal text and have to be kept in step with the
            // temperature limits in mix_checks.cpp.
            return fmt::format("Density worked out at 0 °C: a gas temperature of {} °C is outside -5 to 50 °C",
                               fixed(a.temperature_c, 0));
          },
      },
      advisory);
}

ToolWarning to_tool_warning(MixAdvisory advisory) {
  // The index counts from 0 in declaration order: MixHeliumFreeTooDeep has tag 2 and takes the
  // third row of each table, so its severity is Error.
  const std::size_t tag = advisory.index();
  return ToolWarning{kMixAdvisorySeverities[tag], advisory_message(advisory), kMixAdvisoryCodes[tag]};
}

}  // namespace benthorix::engine::tools
