#include "engine/tools/gas_set_check.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::tools {
namespace {

// The check's answer text for a plan of these levels and gases.
std::string check(const std::string& levels, const std::string& gases, bool is_closed_circuit = false) {
  const std::string text = R"({"levels": )" + levels + R"(, "gases": )" + gases +
                           R"(, "config": {"algorithm": "Buhlmann", "gfLow": 0.3, "gfHigh": 0.85, "ccrMode": )" +
                           (is_closed_circuit ? "true" : "false") +
                           R"(, "ccrSetpoints": [], "waterType": "Salt", "altitudeM": 0}})";
  const auto plan = input::deserialize_plan_input(nlohmann::json::parse(text));
  if (!plan) return "read error: " + plan.error().message;
  return core::write_json(plan::write_plan_warnings(check_gas_set(*plan)));
}

std::string level(double depth_m) { return R"([{"depthM": )" + core::write_json(nlohmann::json(depth_m)) + R"(, "bottomTimeMin": 20}])"; }

constexpr const char* kEan32 = R"([{"o2Percent": 32, "hePercent": 0, "useType": "BottomGas", "maxPpo2": 1.4}])";

std::string no_breathable(const char* depth) {
  return std::string(R"([{"code":"gasSetNoBreathableAtMaxDepth","message":"No gas can be breathed at the plan's )") +
         "maximum depth (" + depth +
         R"( m). Adjust your mixes or the depth.","scope":{"kind":"primary"},"severity":"Error","timeMin":null}])";
}

TEST(CheckGasSet, NothingToCheck) {
  EXPECT_EQ(check("[]", kEan32), "[]");
  EXPECT_EQ(check(R"([{"depthM": 0, "bottomTimeMin": 5}, {"depthM": -3, "bottomTimeMin": 5}])", kEan32), "[]");
  EXPECT_EQ(check(level(40.0), "[]"), "[]");
}

TEST(CheckGasSet, OpenCircuitMod) {
  EXPECT_EQ(check(level(40.0), kEan32), no_breathable("40"));
  EXPECT_EQ(check(level(33.0), kEan32), "[]");  // MOD 33 m
  EXPECT_EQ(check(level(33.5), kEan32), no_breathable("34"));
  // 44.5 m is named as 45 but compared unrounded: a MOD of 44 m does not reach it.
  const char* mod44 = R"([{"o2Percent": 27, "hePercent": 0, "useType": "BottomGas", "maxPpo2": 1.475}])";
  EXPECT_EQ(check(level(44.0), mod44), "[]");
  EXPECT_EQ(check(level(44.5), mod44), no_breathable("45"));
  // An open-circuit limit replaces maxPpo2: 1.6 bar gives EAN32 a MOD of 39 m.
  EXPECT_EQ(check(level(39.0), R"([{"o2Percent": 32, "hePercent": 0, "useType": "BottomGas", "maxPpo2": 1.4,
                                    "limitsOc": {"maxPpo2": 1.6}}])"),
            "[]");
  EXPECT_EQ(check(level(39.0), kEan32), no_breathable("39"));
  // A lone diluent does not count on open circuit, whatever its oxygen.
  EXPECT_EQ(check(level(10.0), R"([{"o2Percent": 21, "hePercent": 0, "useType": "CcrDiluent"}])"),
            no_breathable("10"));
  // A counted gas without oxygen ends the walk quietly, even alone.
  EXPECT_EQ(check(level(40.0), R"([{"o2Percent": 0, "hePercent": 0, "useType": "BottomGas"}])"), "[]");
  // The first gas that reaches the depth ends the walk; the later one is never looked at.
  EXPECT_EQ(check(level(30.0), R"([{"o2Percent": 21, "hePercent": 0, "useType": "BottomGas"},
                                   {"o2Percent": 0, "hePercent": 0, "useType": "DecoGas"}])"),
            "[]");
  EXPECT_EQ(check(level(40.0), R"([{"o2Percent": 50, "hePercent": 0, "useType": "DecoGas"},
                                   {"o2Percent": 0, "hePercent": 0, "useType": "BottomGas"}])"),
            "[]");
  EXPECT_EQ(check(level(40.0), R"([{"o2Percent": 50, "hePercent": 0, "useType": "DecoGas"},
                                   {"o2Percent": 32, "hePercent": 0, "useType": "BottomGas", "maxPpo2": 1.4}])"),
            no_breathable("40"));
}

TEST(CheckGasSet, ClosedCircuitCountsBailoutsOnly) {
  const std::string loop = R"([{"o2Percent": 21, "hePercent": 0, "useType": "CcrDiluent"},
                               {"o2Percent": 100, "hePercent": 0, "useType": "CcrOxygen"}])";
  EXPECT_EQ(check(level(40.0), loop, true),
            R"([{"code":"gasSetNoBailoutAtMaxDepth","message":"No open-circuit bailout reaches 40 m. Deliberate on a )"
            R"(dual-rebreather dive; otherwise carry a bailout mix that reaches the bottom.","scope":{"kind":"primary"},)"
            R"("severity":"Warning","timeMin":null}])");
  EXPECT_EQ(check(level(40.0), R"([{"o2Percent": 21, "hePercent": 0, "useType": "DiluentBailout"}])", true), "[]");
  // A bottom gas is no bailout.
  EXPECT_NE(check(level(40.0), R"([{"o2Percent": 21, "hePercent": 0, "useType": "BottomGas"}])", true)
                .find("gasSetNoBailoutAtMaxDepth"),
            std::string::npos);
}

}  // namespace
}  // namespace benthorix::engine::tools
