/*
 * Fixes the accepted range of the quantity types and the exact text of their errors. Most checks
 * go through error_text, which reduces a construction to one string, so the field name, the value
 * and both bounds are compared together. The remaining tests cover check_at_most and the throwing
 * path of Quantity::invariant.
 */
#include "engine/core/quantity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/invariant.hpp"

namespace benthorix::engine::core {
namespace {

// Gives "accepted" or the error text, so a wrongly accepted value shows up as a readable mismatch.
template <class Q>
std::string error_text(double value) {
  auto made = Q::make(value);
  return made ? std::string("accepted") : to_string(made.error());
}

TEST(Quantity, BoundsAreExactlyThoseOfEachType) {
  // The smallest positive double: it passes an exclusive lower bound of zero, while zero itself
  // does not.
  const double tiny = std::numeric_limits<double>::denorm_min();
  EXPECT_EQ(error_text<AmbientPressureBar>(0.0),
            R"(OutOfRange { field: "AmbientPressureBar", value: 0.0, min: 0.0, max: inf })");
  EXPECT_TRUE(AmbientPressureBar::make(tiny).has_value());

  EXPECT_TRUE(PpO2Bar::make(0.0).has_value());
  // Negative zero passes because the inclusive check is !(value < min), and -0.0 < 0.0 is false.
  EXPECT_TRUE(PpO2Bar::make(-0.0).has_value());
  EXPECT_EQ(error_text<PpO2Bar>(-0.1), R"(OutOfRange { field: "PpO2Bar", value: -0.1, min: 0.0, max: inf })");

  EXPECT_TRUE(CcrSetpointBar::make(3.0).has_value());
  EXPECT_EQ(error_text<CcrSetpointBar>(3.0000001),
            R"(OutOfRange { field: "CcrSetpointBar", value: 3.0000001, min: 0.0, max: 3.0 })");
  EXPECT_EQ(error_text<CcrSetpointBar>(3.5),
            R"(OutOfRange { field: "CcrSetpointBar", value: 3.5, min: 0.0, max: 3.0 })");
  // The error text prints min as 0.0 whether or not the bound is inclusive, so only this check
  // shows that zero is refused.
  EXPECT_FALSE(CcrSetpointBar::make(0.0).has_value());

  // Both ends are inclusive here, so the bounds themselves pass and the next hundredth outside
  // fails.
  EXPECT_TRUE(SurfacePressureBar::make(0.3).has_value());
  EXPECT_TRUE(SurfacePressureBar::make(1.1).has_value());
  EXPECT_EQ(error_text<SurfacePressureBar>(0.29),
            R"(OutOfRange { field: "SurfacePressureBar", value: 0.29, min: 0.3, max: 1.1 })");
  EXPECT_EQ(error_text<SurfacePressureBar>(1.11),
            R"(OutOfRange { field: "SurfacePressureBar", value: 1.11, min: 0.3, max: 1.1 })");

  EXPECT_EQ(error_text<NitrogenFraction>(1.0000001),
            R"(OutOfRange { field: "NitrogenFraction", value: 1.0000001, min: 0.0, max: 1.0 })");
  EXPECT_EQ(error_text<GasPercent>(100.5),
            R"(OutOfRange { field: "GasPercent", value: 100.5, min: 0.0, max: 100.0 })");
  EXPECT_FALSE(CylinderVolumeLitres::make(0.0).has_value());
  EXPECT_TRUE(DepthMeters::make(-0.0).has_value());
}

TEST(Quantity, NonFiniteIsReportedBeforeTheRange) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(error_text<DepthMeters>(std::nan("")), R"(NonFiniteValue { field: "DepthMeters", value: NaN })");
  EXPECT_EQ(error_text<DepthMeters>(inf), R"(NonFiniteValue { field: "DepthMeters", value: inf })");
  // -inf is below the range too, but finiteness comes first.
  EXPECT_EQ(error_text<PpO2Bar>(-inf), R"(NonFiniteValue { field: "PpO2Bar", value: -inf })");
  EXPECT_EQ(error_text<CcrSetpointBar>(inf), R"(NonFiniteValue { field: "CcrSetpointBar", value: inf })");
}

TEST(Quantity, TextFormOfEveryVariant) {
  // Very large and very small numbers switch to exponent form, while 0.0001 is still written out.
  EXPECT_EQ(to_string(QuantityError{OutOfRange{"DepthMeters", 1e16, 0.0, 0.0001}}),
            R"(OutOfRange { field: "DepthMeters", value: 1e16, min: 0.0, max: 0.0001 })");
  EXPECT_EQ(to_string(QuantityError{OutOfRange{"x", 0.00001, 0.0, 1.0}}),
            R"(OutOfRange { field: "x", value: 1e-5, min: 0.0, max: 1.0 })");
  EXPECT_EQ(to_string(QuantityError{InvalidGasComposition{0.5, 0.6, -0.1}}),
            "InvalidGasComposition { oxygen: 0.5, helium: 0.6, nitrogen: -0.1 }");
  // With 16 compartments the valid indices are 0 to 15, so 16 is the first one outside.
  EXPECT_EQ(to_string(QuantityError{InvalidCompartmentIndex{16, 16}}),
            "InvalidCompartmentIndex { index: 16, compartment_count: 16 }");
  EXPECT_EQ(quoted("a\"b\\c\n"), R"("a\"b\\c\n")");
}

TEST(Quantity, TighterBoundNamesTheRecordField) {
  auto checked = check_at_most("DiveSegment.depth_m (validated-path envelope)", 1200.0, 0.0, 1000.0);
  ASSERT_FALSE(checked.has_value());
  // The raw string needs the x delimiter because the field name ends in a parenthesis followed by
  // a quote, which would close a plain R"( literal.
  EXPECT_EQ(to_string(checked.error()),
            R"x(OutOfRange { field: "DiveSegment.depth_m (validated-path envelope)", value: 1200.0, min: 0.0, max: 1000.0 })x");
  // The upper bound is inclusive: a value equal to max passes.
  EXPECT_TRUE(check_at_most("f", 1000.0, 0.0, 1000.0).has_value());
}

TEST(Quantity, InvariantConstructionThrowsWithReasonAndError) {
  EXPECT_EQ(PpO2Bar::invariant(1.2, "why").value(), 1.2);
  // Written as try and catch so that the message can be compared as well as the type.
  try {
    (void)PpO2Bar::invariant(-1.0, "a product of valid values is valid");
    FAIL() << "expected InvariantViolation";
  } catch (const InvariantViolation& e) {
    EXPECT_STREQ(e.what(),
                 R"(a product of valid values is valid: OutOfRange { field: "PpO2Bar", value: -1.0, min: 0.0, max: inf })");
  }
}

}  // namespace
}  // namespace benthorix::engine::core
