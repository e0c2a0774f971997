/*
 * Checks the JSON of the gas budget against stored golden texts and pins down the names and number
 * formats that readers of it depend on. The golden tests cover whole documents, one filled and one
 * nearly empty; the others go through the enumerations and the integer counts one by one.
 */
#include "engine/plan/ccr_gas_budget.hpp"

#include <gtest/gtest.h>

#include "engine/core/json_writer.hpp"
#include "engine/plan/golden_test_support.hpp"
#include "engine/plan/result_samples_test_support.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;
using testing::golden;

TEST(CcrGasBudgetJson, GoldenFullAndMinimal) {
  EXPECT_EQ(write_json(ccr_gas_budget_json(testing::full_ccr_gas_budget())), golden("ccr_gas_budget_full.json"));
  // A diluent with nothing known still writes its whole breakdown, zeros included.
  // Built in steps: g++ 12 at -O3 misreads a braced list here as a read of an uninitialised vector.
  CcrGasBudget minimal;
  // One default diluent makes the writer produce its entry with every optional left unset, which
  // an empty list would not test.
  minimal.diluents.emplace_back();
  EXPECT_EQ(write_json(ccr_gas_budget_json(minimal)), golden("ccr_gas_budget_minimal.json"));
}

TEST(CcrGasBudgetJson, EnumerationNames) {
  struct TermCase {
    BudgetTermKind kind;
    std::string_view name;
  };
  constexpr TermCase terms[] = {{BudgetTermKind::MetabolicOxygen, "MetabolicOxygen"},
                                {BudgetTermKind::OxygenLoopFill, "OxygenLoopFill"},
                                {BudgetTermKind::LoopFill, "LoopFill"},
                                {BudgetTermKind::MaskClear, "MaskClear"},
                                {BudgetTermKind::DiluentFlush, "DiluentFlush"},
                                {BudgetTermKind::Wing, "Wing"},
                                {BudgetTermKind::Suit, "Suit"},
                                {BudgetTermKind::Buffer, "Buffer"}};
  for (std::size_t i = 0; i < std::size(terms); ++i) {
    // The number must equal the position in the table, so reordering the enumerators or inserting
    // one in the middle fails even when the names are right.
    EXPECT_EQ(static_cast<std::size_t>(terms[i].kind), i);
    EXPECT_EQ(budget_term_kind_name(terms[i].kind), terms[i].name);
  }
  struct SufficiencyCase {
    GasSufficiency sufficiency;
    std::string_view name;
  };
  constexpr SufficiencyCase verdicts[] = {{GasSufficiency::Ample, "Ample"},
                                          {GasSufficiency::Thin, "Thin"},
                                          {GasSufficiency::Short, "Short"},
                                          {GasSufficiency::Unknown, "Unknown"}};
  for (std::size_t i = 0; i < std::size(verdicts); ++i) {
    // The same check on number and name for the verdicts.
    EXPECT_EQ(static_cast<std::size_t>(verdicts[i].sufficiency), i);
    EXPECT_EQ(gas_sufficiency_name(verdicts[i].sufficiency), verdicts[i].name);
  }
}

TEST(CcrGasBudgetJson, LoopKindNamesAndCountsAsIntegers) {
  struct Case {
    input::CcrLoopKind kind;
    std::string_view name;
  };
  constexpr Case cases[] = {{input::CcrLoopKind::Closed, "Closed"},
                            {input::CcrLoopKind::SemiClosed, "SemiClosed"},
                            {input::CcrLoopKind::ManualCmf, "ManualCmf"}};
  for (const auto& c : cases) {
    // Only the loop mode is set; the rest keeps its defaults, so the name is the one thing that
    // varies.
    const nlohmann::json object = ccr_gas_budget_json(CcrGasBudget{.loop_mode = c.kind});
    EXPECT_EQ(object["loopMode"], c.name);
  }
  nlohmann::json object = nlohmann::json::object();
  // 4294967295 is the largest 32-bit unsigned value; squeezed into a signed 32-bit integer it
  // would come out as -1.
  write_loop_config(object, LoopVolumes{.mask_clear_count = 4294967295u, .diluent_flush_count = 3});
  const std::string text = write_json(object);
  EXPECT_NE(text.find(R"("maskClearCount":4294967295)"), std::string::npos) << text;
  // The comma after the 3 is part of the search, so 3.0 would not match.
  EXPECT_NE(text.find(R"("diluentFlushCount":3,)"), std::string::npos) << text;
}

}  // namespace
}  // namespace benthorix::engine::plan
