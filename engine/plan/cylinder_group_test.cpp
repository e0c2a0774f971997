/*
 * Checks how tanks of one mix are merged: which gases join a group, which of them count towards
 * size and fill, and how the text is put together. The cases build small indexed gas lists by hand
 * and look a group up by its label.
 */
#include "engine/plan/cylinder_group.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "engine/plan/ledger_test_rows.hpp"

namespace benthorix::engine::plan {
namespace {

using testing::cylinder;

TEST(CylinderGroup, SameMixCylindersFormOneGroup) {
  auto twin = cylinder(0.21, 0.35, 12.0, 232.0);
  twin.id = "back";
  twin.switch_depth_m = 40.0;
  // The indices are deliberately not the list positions: the last entry sits at position 3 but
  // carries 5, and it is the 5 that must come back in gas_indices.
  const std::vector<IndexedGas> gases{{0, twin},
                                      {1, cylinder(0.50, 0.0, 7.0, 200.0, 1.0, input::GasUseType::DecoGas)},
                                      {2, cylinder(0.21, 0.35, 12.0, 232.0)},
                                      {5, cylinder(0.21, 0.35, 11.0, 200.0, 2.0)}};
  const auto group = cylinder_group(gases, "21/35");
  ASSERT_TRUE(group);
  // The doubled 11 L tank brings 22 L, so the size is 12 + 12 + 22 = 46 L and the mean fill is
  // 9968 / 46, about 216.7 bar.
  EXPECT_EQ(group->effective_size_l, 46.0);
  EXPECT_NEAR(*group->fill_pressure_bar, (12.0 * 232.0 + 12.0 * 232.0 + 22.0 * 200.0) / 46.0, 1e-12);
  EXPECT_NEAR(*group->fill_pressure_bar, 216.696, 5e-4);
  EXPECT_EQ(group->cylinder_text, "12 L + 12 L + 11 L × 2");
  EXPECT_EQ(group->gas_indices, (std::vector<std::size_t>{0, 2, 5}));
  EXPECT_EQ(group->gas_id, "back");
  EXPECT_EQ(group->o2_percent, 21.0);
  EXPECT_EQ(group->he_percent, 35.0);
  EXPECT_EQ(group->lead_use, input::GasUseType::BottomGas);
  EXPECT_TRUE(group->lead_has_switch_depth);
  EXPECT_FALSE(cylinder_group(gases, "32%"));
}

TEST(CylinderGroup, CylindersWithoutUsableFiguresAreLeftOut) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Only entry 0 counts. The others lack a size or a fill, have a NaN fill, or give a volume that
  // is negative, zero, NaN or infinite; entry 8 does so through its multiplier, 5.5 × 0 = 0.
  const std::vector<IndexedGas> gases{{0, cylinder(0.32, 0.0, 10.0, 200.0)},
                                      {1, cylinder(0.32, 0.0, std::nullopt, 200.0)},
                                      {2, cylinder(0.32, 0.0, 10.0, std::nullopt)},
                                      {3, cylinder(0.32, 0.0, -10.0, 200.0)},
                                      {4, cylinder(0.32, 0.0, 0.0, 200.0)},
                                      {5, cylinder(0.32, 0.0, kNaN, 200.0)},
                                      {6, cylinder(0.32, 0.0, 10.0, 200.0, kInf)},
                                      {7, cylinder(0.32, 0.0, 10.0, kNaN)},
                                      {8, cylinder(0.32, 0.0, 5.5, 100.0, 0.0)}};
  const auto group = cylinder_group(gases, "32%");
  ASSERT_TRUE(group);
  EXPECT_EQ(group->effective_size_l, 10.0);
  EXPECT_EQ(group->fill_pressure_bar, 200.0);
  EXPECT_EQ(group->cylinder_text, "10 L");
  // All nine gases are members although one tank alone supplies the figures.
  EXPECT_EQ(group->gas_indices.size(), 9u);
}

TEST(CylinderGroup, NoCountedCylinderGivesNoSize) {
  const std::vector<IndexedGas> gases{{3, cylinder(1.0, 0.0, std::nullopt, std::nullopt)},
                                      {4, cylinder(1.0, 0.0, -3.0, 200.0)}};
  const auto group = cylinder_group(gases, "100%");
  // The group exists because the label matched; only its figures are absent.
  ASSERT_TRUE(group);
  EXPECT_FALSE(group->effective_size_l);
  EXPECT_FALSE(group->fill_pressure_bar);
  EXPECT_EQ(group->cylinder_text, "");
  EXPECT_EQ(group->gas_indices, (std::vector<std::size_t>{3, 4}));
}

TEST(CylinderGroup, FractionalSizesInTheText) {
  const std::vector<IndexedGas> gases{{0, cylinder(0.21, 0.0, 11.1, 200.0)}, {1, cylinder(0.21, 0.0, 5.5, 180.0, 1.5)}};
  EXPECT_EQ(cylinder_group(gases, "air")->cylinder_text, "11.1 L + 5.5 L × 1.5");
}

}  // namespace
}  // namespace benthorix::engine::plan
