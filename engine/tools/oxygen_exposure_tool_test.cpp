/*
 * Exercises the oxygen exposure calculation with worked doses, the edges of its status ratings,
 * the order of its input checks, and its JSON text and reader. Most cases run through tables whose
 * failure messages carry the ppO2, so a failing row can be found. Expected OTU values are often
 * written as the power formula itself, not as rounded figures.
 */
#include "engine/tools/oxygen_exposure_tool.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::tools {
namespace {

// Serves two purposes: an expected value that is not asserted, and an invalid input in
// ChecksInOrder.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(OxygenExposureTool, WorkedExposures) {
  struct Case {
    double ppo2_bar;
    double duration_min;
    double cns_percent;
    double otu;  // NaN: not asserted
    std::optional<double> cns_limit_min;
    std::optional<double> otu_limit_min;
    LimitStatus cns_status;
  };
  // The first row is 60 × 0.6667 = 40.002 % CNS and 60 × 1.8^0.833 = 97.902 OTU. At 0.5 bar and
  // below both rates are 0, so neither limit time exists. The 1.3 bar row with zero minutes has
  // zero doses but still has both times, because they depend on the rate alone.
  const Case cases[] = {
      {1.4, 60.0, 40.002, 97.902, 149.9925, 183.857, LimitStatus::Ok},
      {1.6, 45.0, 99.999, kNaN, 45.00045, kNaN, LimitStatus::Warning},
      {1.6, 46.0, 102.22, kNaN, 45.00045, kNaN, LimitStatus::Error},
      {1.45, 30.0, 22.5, kNaN, 100.0 / 0.75, kNaN, LimitStatus::Ok},
      {2.0, 10.0, 22.222, 10.0 * std::pow(3.0, 0.833), 100.0 / 2.2222, 300.0 / std::pow(3.0, 0.833), LimitStatus::Ok},
      {0.5, 600.0, 0.0, 0.0, std::nullopt, std::nullopt, LimitStatus::Ok},
      {0.21, 600.0, 0.0, 0.0, std::nullopt, std::nullopt, LimitStatus::Ok},
      {1.3, 0.0, 0.0, 0.0, 100.0 / 0.5556, 300.0 / std::pow(1.6, 0.833), LimitStatus::Ok},
  };
  for (const auto& c : cases) {
    const auto result = oxygen_exposure({c.ppo2_bar, c.duration_min});
    // The assertion ends the test before an error result could be dereferenced below.
    ASSERT_TRUE(result.has_value()) << c.ppo2_bar << ": " << result.error();
    // The tolerance allows for expected values written in rounded form: 46 minutes at 1.6 bar is
    // 102.2212, listed as 102.22.
    EXPECT_NEAR(result->cns_percent, c.cns_percent, 5e-3) << c.ppo2_bar;
    if (!std::isnan(c.otu)) {
      EXPECT_NEAR(result->otu, c.otu, 5e-4) << c.ppo2_bar;
    }
    // Presence is compared first, so the value is read only when both sides have one.
    ASSERT_EQ(result->single_exposure_limit_min.has_value(), c.cns_limit_min.has_value()) << c.ppo2_bar;
    if (c.cns_limit_min) {
      EXPECT_NEAR(*result->single_exposure_limit_min, *c.cns_limit_min, 5e-5) << c.ppo2_bar;
    }
    ASSERT_EQ(result->otu_limit_min.has_value(), c.otu_limit_min.has_value()) << c.ppo2_bar;
    if (c.otu_limit_min && !std::isnan(*c.otu_limit_min)) {
      EXPECT_NEAR(*result->otu_limit_min, *c.otu_limit_min, 5e-4) << c.ppo2_bar;
    }
    EXPECT_EQ(result->cns_status, c.cns_status) << c.ppo2_bar;
  }
  // The worked figures that are exact in the Part read back as written.
  EXPECT_EQ(oxygen_exposure({1.45, 30.0})->cns_percent, 22.5);
  EXPECT_EQ(oxygen_exposure({1.6, 45.0})->cns_percent, 99.999);
  EXPECT_EQ(oxygen_exposure({2.0, 1.0})->cns_percent, 2.2222);
}

TEST(OxygenExposureTool, StrictOtuStatus) {
  // 1.4 bar: the OTU rate is 1.8^0.833, so these times land just above 200 and 300 OTU.
  const double rate = std::pow(1.8, 0.833);
  // The factors keep the doses clear of rounding at the boundaries: 0.999 gives 199.8 OTU, and
  // 1.001 gives 200.2 and 300.3.
  EXPECT_EQ(oxygen_exposure({1.4, 200.0 / rate * 0.999})->otu_status, LimitStatus::Ok);
  EXPECT_EQ(oxygen_exposure({1.4, 200.0 / rate * 1.001})->otu_status, LimitStatus::Warning);
  EXPECT_EQ(oxygen_exposure({1.4, 300.0 / rate * 1.001})->otu_status, LimitStatus::Error);
  EXPECT_EQ(oxygen_exposure({1.6, 36.0})->cns_status, LimitStatus::Ok);  // 79.9992 %
}

TEST(OxygenExposureTool, ChecksInOrder) {
  struct Case {
    double ppo2_bar;
    double duration_min;
    const char* message;  // nullptr: accepted
  };
  const char* ppo2 = "ppO2 must be a number greater than 0 and at most 3.0 bar.";
  const char* time = "Exposure time must be 0 minutes or more.";
  // The pair 0.0 and −1.0 breaks both rules and must report the ppO2, which proves the order of
  // the checks. Exactly 3.0 bar is accepted, and so is −0.0 minutes, since it compares equal to
  // zero. Infinity passes the ≥ 0 comparison and is refused only by the finiteness test.
  const Case cases[] = {
      {0.0, 10.0, ppo2},   {3.0, 10.0, nullptr}, {3.01, 10.0, ppo2},  {-1.0, 10.0, ppo2},
      {kNaN, 10.0, ppo2},  {1.4, -1.0, time},    {0.0, -1.0, ppo2},   {1.4, -0.0, nullptr},
      {1.4, kNaN, time},   {1.4, std::numeric_limits<double>::infinity(), time},
  };
  for (const auto& c : cases) {
    const auto result = oxygen_exposure({c.ppo2_bar, c.duration_min});
    if (c.message == nullptr) {
      EXPECT_TRUE(result.has_value()) << c.ppo2_bar << " " << c.duration_min;
    } else {
      ASSERT_FALSE(result.has_value()) << c.ppo2_bar << " " << c.duration_min;
      EXPECT_EQ(result.error(), c.message);
    }
  }
}

TEST(OxygenExposureTool, ResultText) {
  // The full text fixes the key order and shows that a limit time that does not exist is written
  // as null, not left out.
  EXPECT_EQ(core::write_json(oxygen_exposure_json(*oxygen_exposure({0.5, 60.0}))),
            R"({"cnsPercent":0.0,"otu":0.0,"singleExposureLimitMin":null,"otuLimitMin":null,"cnsStatus":"ok",)"
            R"("otuStatus":"ok","cnsAdvisoryPercent":80.0,"cnsLimitPercent":100.0,"otuAdvisory":200.0,"otuLimit":300.0})");
  // The OTU is matched to its last digit, while the prefix ends inside the limit time and leaves
  // its remaining digits open.
  EXPECT_TRUE(core::write_json(oxygen_exposure_json(*oxygen_exposure({1.6, 46.0})))
                  .starts_with(R"({"cnsPercent":102.2212,"otu":88.71476874664381,"singleExposureLimitMin":45.000450)"));
}

TEST(OxygenExposureTool, Reader) {
  EXPECT_EQ(deserialize_oxygen_exposure_input(nlohmann::json::parse("[1.4, 60]"))->duration_min, 60.0);
  EXPECT_EQ(deserialize_oxygen_exposure_input(nlohmann::json::parse(R"({"durationMin": 60})")).error().message,
            "missing field `ppo2Bar`");
  EXPECT_EQ(deserialize_oxygen_exposure_input(nlohmann::json::parse("[1.4]")).error().message,
            "invalid length 1, expected struct OxygenExposureInput with 2 elements");
  // A null document is reported as a wrong type, not as a record with missing fields.
  EXPECT_EQ(deserialize_oxygen_exposure_input(nlohmann::json()).error().message,
            "invalid type: null, expected struct OxygenExposureInput");
}

}  // namespace
}  // namespace benthorix::engine::tools
