/*
 * Pins the JSON spelling of the plan's enumerations in both directions: from enumerator to name,
 * and from a JSON value to an enumerator or an exact error text. Accepted and refused values pass
 * through read_ok and read_message, which take the reader as a template argument. The gas use type
 * and the level time mode, declared in headers of their own, are held to the same rule. The last
 * test calls the name lookup directly, without JSON.
 */
#include "engine/input/plan_enumerations.hpp"

#include <gtest/gtest.h>

#include "engine/input/gas_use_type.hpp"
#include "engine/input/level_time_mode.hpp"
#include "engine/input/reader_test_util.hpp"

namespace benthorix::engine::input {
namespace {

using testing::read_message;
using testing::read_ok;

// The last enumerator of a table is the telling one: an entry left out or added before it shifts
// the name found at its number. XValHe9050 is number 6, so it must find the seventh entry.
TEST(PlanEnumerations, NamesFollowTheDeclaredNumbers) {
  EXPECT_EQ(to_string(DecoAlgorithm::ThalmannGfSolver), "ThalmannGfSolver");
  EXPECT_EQ(to_string(ThalmannVariant::XValHe9050), "XValHe9050");
  EXPECT_EQ(static_cast<int>(ThalmannVariant::XValHe9050), 6);
  EXPECT_EQ(to_string(FirstStopPolicy::Continuous), "Continuous");
  EXPECT_EQ(water_type_name(WaterType::En13319), "En13319");
  EXPECT_EQ(to_string(CcrLoopKind::ManualCmf), "ManualCmf");
  EXPECT_EQ(to_string(Workload::Extreme), "Extreme");
  EXPECT_EQ(to_string(GasUseType::CcrOxygen), "CcrOxygen");
  EXPECT_EQ(static_cast<int>(GasUseType::CcrOxygen), 6);
  // The one name here that differs from its enumerator: the input spells it with a small n.
  EXPECT_EQ(to_string(LevelTimeMode::NoDeco), "noDeco");
}

// A bare string and an object with that name as its single key, holding null, must give the same
// enumerator. "Buhlmann" is tried in both forms, the other names in one.
TEST(EnumerationRule, BothFormsReadTheSame) {
  EXPECT_EQ(read_ok<deserialize_deco_algorithm>(R"("Buhlmann")"), DecoAlgorithm::Buhlmann);
  EXPECT_EQ(read_ok<deserialize_deco_algorithm>(R"({"Buhlmann": null})"), DecoAlgorithm::Buhlmann);
  EXPECT_EQ(read_ok<deserialize_deco_algorithm>(R"("ThalmannGfSolver")"), DecoAlgorithm::ThalmannGfSolver);
  EXPECT_EQ(read_ok<deserialize_thalmann_variant>(R"("XValHe9050")"), ThalmannVariant::XValHe9050);
  EXPECT_EQ(read_ok<deserialize_thalmann_variant>(R"({"XValHe8023": null})"), ThalmannVariant::XValHe8023);
  EXPECT_EQ(read_ok<deserialize_first_stop_policy>(R"("Continuous")"), FirstStopPolicy::Continuous);
  EXPECT_EQ(read_ok<deserialize_water_type>(R"("En13319")"), WaterType::En13319);
  EXPECT_EQ(read_ok<deserialize_ccr_loop_kind>(R"({"SemiClosed": null})"), CcrLoopKind::SemiClosed);
  EXPECT_EQ(read_ok<deserialize_workload>(R"("Moderate")"), Workload::Moderate);
  EXPECT_EQ(read_ok<deserialize_gas_use_type>(R"("DiluentBailout")"), GasUseType::DiluentBailout);
  EXPECT_EQ(read_ok<deserialize_level_time_mode>(R"({"noDeco": null})"), LevelTimeMode::NoDeco);
}

// Texts are compared whole, so the wording and the order of the listed names both count. A table
// of two names reads "expected `Committed` or `Continuous`", a longer one "expected one of" and
// the list.
TEST(EnumerationRule, Failures) {
  // A constexpr function pointer, so that it can be the template argument of read_message.
  constexpr auto algorithm = deserialize_deco_algorithm;
  // The message is filled in while the table is built, so the reads have all run before the first
  // comparison. It is a std::string, which makes the comparison with `expected` one of characters
  // and not of addresses.
  struct Case {
    std::string message;
    const char* expected;
  };
  const Case cases[] = {
      {read_message<algorithm>(R"({"Buhlmann": {}})"), "invalid type: map, expected unit"},
      {read_message<algorithm>(R"({"Buhlmann": 1})"), "invalid type: integer `1`, expected unit"},
      {read_message<algorithm>(R"({"Buhlmann": null, "Thalmann": null})"),
       "invalid value: map, expected map with a single key"},
      {read_message<algorithm>("{}"), "invalid value: map, expected map with a single key"},
      {read_message<algorithm>("null"), "invalid type: null, expected string or map"},
      {read_message<algorithm>("0"), "invalid type: integer `0`, expected string or map"},
      {read_message<algorithm>("[\"Buhlmann\"]"), "invalid type: sequence, expected string or map"},
      // The name is judged before the payload.
      {read_message<algorithm>(R"({"buhlmann": 1})"),
       "unknown variant `buhlmann`, expected one of `Buhlmann`, `VpmB`, `Thalmann`, `HybridMaxCeiling`, "
       "`HybridFrontier`, `ThalmannGfSolver`"},
      {read_message<deserialize_water_type>(R"("salt")"),
       "unknown variant `salt`, expected one of `Salt`, `Fresh`, `En13319`"},
      {read_message<deserialize_water_type>(R"(" Salt")"),
       "unknown variant ` Salt`, expected one of `Salt`, `Fresh`, `En13319`"},
      {read_message<deserialize_first_stop_policy>(R"("committed")"),
       "unknown variant `committed`, expected `Committed` or `Continuous`"},
      {read_message<deserialize_thalmann_variant>(R"x("VVal-79 (Air/N₂-O₂)")x"),
       "unknown variant `VVal-79 (Air/N₂-O₂)`, expected one of `VVal79`, `XValHe8023`, `XValHe9023`, "
       "`XValHe8040`, `XValHe9040`, `XValHe8050`, `XValHe9050`"},
      {read_message<deserialize_thalmann_variant>(R"({"VVal79": 2.5})"),
       "invalid type: floating point `2.5`, expected unit"},
      {read_message<deserialize_ccr_loop_kind>(R"("closed")"),
       "unknown variant `closed`, expected one of `Closed`, `SemiClosed`, `ManualCmf`"},
      {read_message<deserialize_workload>(R"("rest")"),
       "unknown variant `rest`, expected one of `Rest`, `Moderate`, `Effort`, `Extreme`"},
      {read_message<deserialize_gas_use_type>(R"("bottomGas")"),
       "unknown variant `bottomGas`, expected one of `BottomGas`, `DecoGas`, `TravelGas`, `OcBailout`, "
       "`CcrDiluent`, `DiluentBailout`, `CcrOxygen`"},
      {read_message<deserialize_level_time_mode>(R"("NoDeco")"),
       "unknown variant `NoDeco`, expected `minutes` or `noDeco`"},
      {read_message<deserialize_level_time_mode>(R"({"noDeco": 5})"), "invalid type: integer `5`, expected unit"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message, c.expected);
}

// Letter case counts: "vval79" does not find VVal79. Only the kind of the error is checked here,
// as its text is covered by the failures above.
TEST(ThalmannVariantFromName, MatchesExactly) {
  EXPECT_EQ(thalmann_variant_from_name("VVal79"), ThalmannVariant::VVal79);
  EXPECT_EQ(thalmann_variant_from_name("XValHe9040"), ThalmannVariant::XValHe9040);
  const auto unknown = thalmann_variant_from_name("vval79");
  // Has to end the test on failure, because error() may only be called on a result without a
  // value.
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, ReadErrorKind::UnknownVariant);
}

}  // namespace
}  // namespace benthorix::engine::input
