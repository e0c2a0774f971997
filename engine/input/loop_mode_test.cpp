#include "engine/input/loop_mode.hpp"

#include <gtest/gtest.h>

namespace benthorix::engine::input {
namespace {

TEST(LoopMode, DefaultIsSetpoint) {
  EXPECT_TRUE(std::holds_alternative<LoopMode::Setpoint>(LoopMode{}.value));
  EXPECT_EQ(kLoopModeTags[LoopMode{LoopMode::Manual{}}.value.index()], "manual");
  EXPECT_EQ(kScrModelTags[ScrModel{ScrModel::ConstantFlow{}}.value.index()], "constantFlow");
}

}  // namespace
}  // namespace benthorix::engine::input
