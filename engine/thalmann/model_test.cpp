/*
 * Checks that ThalmannModel hands the right parameter set and the right surface pressure to the
 * free functions. Results are compared with direct calls to those functions or with values worked
 * out from the parameter tables. Surface pressures outside the clamp range, such as 1.3 bar, are
 * used so that the clamped and the raw value give different answers.
 */
#include "engine/thalmann/model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/thalmann/ceiling.hpp"
#include "engine/thalmann/kernel.hpp"
#include "engine/thalmann/tissue_state.hpp"

namespace benthorix::engine::thalmann {
namespace {

using input::ThalmannVariant;

constexpr double kSaltBarPerMetre = 0.1005181625;

TEST(ThalmannModel, EachVariantRunsItsOwnSet) {
  for (std::size_t v = 0; v < 7; ++v) {
    const ThalmannModel model(static_cast<ThalmannVariant>(v));
    // Comparing addresses shows that the model views the catalogue's own rows and not merely equal
    // ones.
    EXPECT_EQ(model.compartments().data(), kThalmannParameterSets[v]->compartments.data());
    EXPECT_EQ(model.initial_state(1.01325).n2.size(), kThalmannParameterSets[v]->compartments.size());
  }
  const ThalmannModel unknown(static_cast<ThalmannVariant>(9));
  EXPECT_EQ(unknown.compartments().data(), kVVal79.compartments.data());
}

TEST(ThalmannModel, WorksAgainstTheClampedSurfacePressure) {
  const ThalmannModel model(ThalmannVariant::XValHe9050);
  // A NaN surface falls back to 1.01325 bar.
  EXPECT_NEAR(model.initial_state(std::nan("")).n2[0], 0.751125, 1e-6);
  EXPECT_EQ(model.initial_state(1.3), model.initial_state(1.1));

  const ThalmannTissues air = model.initial_state(1.3);
  // Tissues saturated at P_ref need no stop, so the ceiling rests on its floor, the clamped 1.1
  // and not 1.3.
  EXPECT_EQ(model.ceiling_pressure(air, 0.3, 1.3), 1.1);
  // Reported against 1.1 bar while the ambient pressure is the caller's.
  const auto report = model.tissue_report(air, 1.3, 1.3);
  // The slope of this row is 1, so the M-value is the intercept plus 1.3 − 1.1 = 0.2 bar.
  EXPECT_NEAR(report[0].m_value, 2.6098863636363636 + 0.2, 1e-12);

  ThalmannTissues a = air;
  ThalmannTissues b = air;
  // The extra bar gives the interval something to wash out; tissues already in balance with air
  // would hide a wrong pressure.
  a.n2[0] += 1.0;
  b.n2[0] += 1.0;
  model.surface_interval(a, 30.0, 1.3);
  surface_interval(kXValHe9050Rates, b, 30.0, 1.1);
  EXPECT_EQ(a, b);
}

TEST(ThalmannModel, CeilingDepthConvertsWithTheUnclampedSurface) {
  const ThalmannModel model(ThalmannVariant::XValHe8023);
  ThalmannTissues tissues = model.initial_state(1.01325);
  tissues.n2[0] = kXValHe8023.compartments[0].m_value_intercept + 0.1;  // ceiling 1.2 bar over P_ref 1.1
  // The ceiling of 1.2 bar is above P_ref, so a depth is returned, but it is below the 1.3 bar
  // surface, so that depth is zero.
  EXPECT_EQ(model.ceiling_depth(tissues, 1.0, 1.3, kSaltBarPerMetre), 0.0);
  // With a surface of 1.0 bar no clamping occurs: the ceiling is 1.1 bar, 0.1 bar below the
  // surface, or about 0.995 m.
  EXPECT_NEAR(*model.ceiling_depth(tissues, 1.0, 1.0, kSaltBarPerMetre), 0.1 / kSaltBarPerMetre, 1e-9);
}

TEST(ThalmannModel, GradientFactorsAreNeverRead) {
  const ThalmannModel model(ThalmannVariant::VVal79);
  ThalmannTissues tissues = model.initial_state(1.01325);
  // 2.4 bar puts the ceiling well above its floor: the 240-min row alone gives 1.01325 + 2.4 −
  // 1.33565 ≈ 2.078 bar. A factor that was applied would therefore show.
  for (auto& n2 : tissues.n2) n2 = 2.4;
  for (double gf : {0.3, 0.7, 1.0, std::nan("")}) {
    EXPECT_EQ(model.ceiling_pressure(tissues, gf, 1.01325), model.ceiling_pressure(tissues, 1.0, 1.01325));
    EXPECT_EQ(model.ceiling_depth(tissues, gf, 1.01325, kSaltBarPerMetre),
              model.ceiling_depth(tissues, 1.0, 1.01325, kSaltBarPerMetre));
  }
}

TEST(ThalmannModel, StepsCrossOverAtTheAmbientPressure) {
  const ThalmannModel model(ThalmannVariant::XValHe9040);
  const ThalmannTissues start{{2.4, 2.1, 1.8, 1.2, 0.9}, {0.6, 0.5, 0.4, 0.2, 0.1}};
  ThalmannTissues by_model = start;
  ThalmannTissues direct = start;
  // With ambient 1.6 and 0.7 bar of inspired N2, the first three N2 tensions start on the linear
  // branch, so a wrong crossover would change them.
  model.step(by_model, 3.0, 0.7, 0.3, 1.6);
  step(kXValHe9040Rates, direct, 3.0, 0.7, 0.3, 1.6);
  EXPECT_EQ(by_model, direct);

  // The braces hold N2, He and ambient pressure, and the ambient values become the crossover at
  // each end. This segment continues from the tissues the step above left.
  model.integrate_segment(by_model, 1.2, {1.6, 0.8, 3.0}, {0.6, 0.2, 1.5});
  integrate_segment(kXValHe9040Rates, direct, 1.6, 0.8, 0.6, 0.2, 3.0, 1.5, 1.2);
  EXPECT_EQ(by_model, direct);
}

}  // namespace
}  // namespace benthorix::engine::thalmann
