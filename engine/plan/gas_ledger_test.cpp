/*
 * Compares the JSON of ledger phases and entries with stored golden files, once with filled values
 * and once default-constructed, and pins the verdict names and the ledger key.
 */
#include "engine/plan/gas_ledger.hpp"

#include <gtest/gtest.h>

#include "engine/core/json_writer.hpp"
#include "engine/plan/golden_test_support.hpp"
#include "engine/plan/result_samples_test_support.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;
using testing::golden;

TEST(GasLedgerJson, GoldenPhaseFullAndMinimal) {
  EXPECT_EQ(write_json(gas_ledger_phase_json(testing::full_gas_ledger_phase())), golden("gas_ledger_phase_full.json"));
  // The default-constructed phase covers the optional figures while they are absent, so dropping
  // their keys instead of writing null would change the text.
  EXPECT_EQ(write_json(gas_ledger_phase_json(GasLedgerPhase{})), golden("gas_ledger_phase_minimal.json"));
}

TEST(GasLedgerJson, GoldenEntryFullAndMinimal) {
  EXPECT_EQ(write_json(gas_ledger_entry_json(testing::full_gas_ledger_entry())), golden("gas_ledger_entry_full.json"));
  EXPECT_EQ(write_json(gas_ledger_entry_json(GasLedgerEntry{})), golden("gas_ledger_entry_minimal.json"));
}

TEST(GasLedgerJson, VerdictNamesAndLedgerKey) {
  struct Case {
    GasVerdict verdict;
    std::string_view name;
  };
  constexpr Case cases[] = {{GasVerdict::Unknown, "Unknown"},
                            {GasVerdict::Ok, "Ok"},
                            {GasVerdict::IntoReserve, "IntoReserve"},
                            {GasVerdict::Short, "Short"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Pins the numeric order of the enum as well as the names, so reordering or inserting a
    // verdict before the last one fails here.
    EXPECT_EQ(static_cast<std::size_t>(cases[i].verdict), i);
    EXPECT_EQ(gas_verdict_name(cases[i].verdict), cases[i].name);
  }
  nlohmann::json object = nlohmann::json::object();
  // An empty ledger must still produce its key with an empty array.
  write_gas_ledger(object, {});
  EXPECT_EQ(write_json(object), R"({"gasLedger":[]})");
}

}  // namespace
}  // namespace benthorix::engine::plan
