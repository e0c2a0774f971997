#include "engine/core/counter_diffusion.hpp"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/water.hpp"

namespace benthorix::engine::core {

namespace {

// The rules ignore the plan's water and altitude on purpose: one fixed scale for every caller.
constexpr double kIcdSurfaceBar = 1.01325;
constexpr double kIcdBarPerMetre = 0.1005181625;

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

double icd_ambient_pressure_bar(double depth_m) { return kIcdSurfaceBar + kIcdBarPerMetre * depth_m; }

double round_icd_ead_m(double ead_m) {
  if (ead_m <= 1e-6) return 0.0;
  return std::ceil(10.0 * ead_m - 1e-9) / 10.0;
}

double icd_equivalent_air_depth_m(double n2_percent, double ambient_bar) {
  return round_icd_ead_m((ambient_bar * n2_percent / 100.0 / kNarcoticReferenceN2 - kIcdSurfaceBar) /
                         kIcdBarPerMetre);
}

std::string icd_violation_detail(const IcdViolation& violation) {
  return std::visit(
      Overloaded{
          [](const N2FractionIncreaseTooLarge& v) {
            return fmt::format("nitrogen jumps {:.0f}% in one breath, past the {:.0f}% you allow", v.actual_pct,
                               v.limit_pct);
          },
          [](const HeFractionDecreaseTooLarge& v) {
            return fmt::format("helium drops {:.0f}% in one breath, past the {:.0f}% you allow", v.actual_pct,
                               v.limit_pct);
          },
          [](const PpN2IncreaseTooLarge& v) {
            return fmt::format("nitrogen pressure rises {:.2f} bar, past the {:.2f} bar you allow", v.actual_bar,
                               v.limit_bar);
          },
          [](const PpHeDecreaseTooLarge& v) {
            return fmt::format("helium pressure falls {:.2f} bar, past the {:.2f} bar you allow", v.actual_bar,
                               v.limit_bar);
          },
          [](const SwitchAtCeiling& v) { return fmt::format("it happens on the {:.0f} m deco ceiling", v.ceiling_m); },
          [](const EadMismatch& v) {
            return fmt::format("narcotic depth shifts {:.0f} m, from {:.0f} m to {:.0f} m", v.diff_m, v.from_ead_m,
                               v.to_ead_m);
          },
      },
      violation);
}

}  // namespace benthorix::engine::core
