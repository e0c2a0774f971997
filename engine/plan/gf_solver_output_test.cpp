/*
 * Compares the solver output's JSON with stored golden texts, once filled and once
 * default-constructed, and checks some points by name: how the timeline rows differ from the
 * hybrid's, which summary keys are left out, and the name written for each listed variant.
 */
#include "engine/plan/gf_solver_output.hpp"

#include <gtest/gtest.h>

#include "engine/core/json_writer.hpp"
#include "engine/plan/golden_test_support.hpp"
#include "engine/plan/result_samples_test_support.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;
using testing::golden;

TEST(GfSolverOutputJson, GoldenFullAndMinimal) {
  EXPECT_EQ(write_json(gf_solver_output_json(testing::full_gf_solver_output())), golden("gf_solver_output_full.json"));
  EXPECT_EQ(write_json(gf_solver_output_json(GfSolverOutput{})), golden("gf_solver_output_minimal.json"));
}

TEST(GfSolverOutputJson, TimelineShapeDiffersFromHybrid) {
  const nlohmann::json gf = gf_solver_output_json(testing::full_gf_solver_output());
  // Both outputs use the key timeline for rows of different shapes, so a reader has to know which
  // output it is in.
  const nlohmann::json hybrid = hybrid_output_json(testing::full_hybrid_output());
  EXPECT_TRUE(gf["timeline"][0].contains("divergenceM"));
  EXPECT_FALSE(gf["timeline"][0].contains("controlling"));
  EXPECT_TRUE(hybrid["timeline"][0].contains("controlling"));
  EXPECT_FALSE(hybrid["timeline"][0].contains("divergenceM"));
  // The reference summary follows the summary's rules: absent budget and reason are left out.
  EXPECT_FALSE(gf["thalmannSummary"].contains("ccrGasPlan"));
  EXPECT_FALSE(gf["thalmannSummary"].contains("unresolvable"));
}

TEST(GfSolverOutputJson, EveryThalmannVariantName) {
  constexpr std::string_view names[] = {"VVal79",     "XValHe8023", "XValHe9023", "XValHe8040",
                                        "XValHe9040", "XValHe8050", "XValHe9050"};
  // The index is cast straight to the enumeration, so the names must stand in the order of its
  // values, from VVal79 at 0 to XValHe9050 at 6.
  for (std::size_t i = 0; i < std::size(names); ++i) {
    nlohmann::json object = nlohmann::json::object();
    write_thalmann_variant_field(object, static_cast<input::ThalmannVariant>(i));
    EXPECT_EQ(object["thalmannVariant"], names[i]);
  }
}

}  // namespace
}  // namespace benthorix::engine::plan
