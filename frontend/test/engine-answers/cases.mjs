// The engine answers captured for unit tests: a name, the command and its argument file (relative
// to the repository), as the CLI takes them. Besides the listed ones, every argument file in args/
// ("{command}.{key}.json", written by captured-engine.ts when a test asks something new) is captured.
import { readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const argsDir = join(dirname(fileURLToPath(import.meta.url)), "args");
const recorded = readdirSync(argsDir)
  .filter((file) => file.endsWith(".json"))
  .sort()
  .map((file) => {
    const [command, key] = file.replace(/\.json$/, "").split(".");
    return { name: `${command}.${key}`, command, argsFile: `frontend/test/engine-answers/args/${file}` };
  });

export const CAPTURED = [
  { name: "plan_dive.trimix_60m_20min", command: "plan_dive", argsFile: "bench/plans/trimix_60m_20min.json" },
  { name: "plan_dive.ccr_80m_25min", command: "plan_dive", argsFile: "bench/plans/ccr_80m_25min.json" },
  { name: "plan_ccr_bailout.ccr_80m_25min", command: "plan_ccr_bailout", argsFile: "bench/plans/ccr_80m_25min.json" },
  { name: "plan_dive.thalmann_series_3_dives", command: "plan_dive", argsFile: "bench/plans/thalmann_series_3_dives.json" },
  { name: "plan_dive.gf_solver_trimix_60m_20min", command: "plan_dive", argsFile: "bench/plans/gf_solver_trimix_60m_20min.json" },
  { name: "plan_dive.hybrid_frontier_trimix_60m_20min", command: "plan_dive", argsFile: "bench/plans/hybrid_frontier_trimix_60m_20min.json" },
  // The planner's golden engine inputs (planner/plan-input.test.ts writes them).
  { name: "plan_dive.golden_open_circuit", command: "plan_dive", argsFile: "frontend/planner/testdata/plan-input.open-circuit.json" },
  { name: "plan_dive.golden_rebreather", command: "plan_dive", argsFile: "frontend/planner/testdata/plan-input.rebreather.json" },
  { name: "check_gas_set.no_bailout", command: "check_gas_set", argsFile: "frontend/planner/testdata/check-gas-set.no-bailout.json" },
  { name: "check_gas_set.no_breathable", command: "check_gas_set", argsFile: "frontend/planner/testdata/check-gas-set.no-breathable.json" },
  // The planner input sections' plans (planner/inputs/plan-sections.test.tsx writes them).
  { name: "plan_dive.gf_calibration", command: "plan_dive", argsFile: "frontend/planner/inputs/testdata/plan-input.gf-calibration.json" },
  // The PDF report's rebreather plans: no gas breathable at the bail depth, and three bailout gases.
  { name: "plan_dive.pdf_ccr_unbreathable", command: "plan_dive", argsFile: "frontend/report/testdata/pdf-ccr-unbreathable.json" },
  { name: "plan_ccr_bailout.pdf_ccr_unbreathable", command: "plan_ccr_bailout", argsFile: "frontend/report/testdata/pdf-ccr-unbreathable.json" },
  { name: "plan_dive.pdf_ccr_three_bailouts", command: "plan_dive", argsFile: "frontend/report/testdata/pdf-ccr-three-bailouts.json" },
  { name: "plan_ccr_bailout.pdf_ccr_three_bailouts", command: "plan_ccr_bailout", argsFile: "frontend/report/testdata/pdf-ccr-three-bailouts.json" },
  // The scenario picker's plans: two levels with an overrun, a single-gas open-circuit dive, and a
  // level no gas reaches (no schedule).
  { name: "plan_dive.scenario_ccr_two_levels", command: "plan_dive", argsFile: "frontend/results/testdata/scenario-ccr-two-levels.json" },
  { name: "plan_ccr_bailout.scenario_ccr_two_levels", command: "plan_ccr_bailout", argsFile: "frontend/results/testdata/scenario-ccr-two-levels.json" },
  { name: "plan_dive.scenario_oc_single_gas", command: "plan_dive", argsFile: "frontend/results/testdata/scenario-oc-single-gas.json" },
  { name: "plan_ccr_bailout.scenario_oc_single_gas", command: "plan_ccr_bailout", argsFile: "frontend/results/testdata/scenario-oc-single-gas.json" },
  { name: "plan_dive.scenario_oc_400m", command: "plan_dive", argsFile: "frontend/results/testdata/scenario-oc-400m.json" },
  { name: "plan_ccr_bailout.trimix_60m_20min", command: "plan_ccr_bailout", argsFile: "bench/plans/trimix_60m_20min.json" },
  // The gas views' plans: cylinders too small for the reference dive, and a rebreather whose diluent is its bailout.
  { name: "plan_dive.gas_ledger_short", command: "plan_dive", argsFile: "frontend/results/testdata/gas-ledger-short.json" },
  { name: "plan_dive.gas_ccr_diluent_bailout", command: "plan_dive", argsFile: "frontend/results/testdata/gas-ccr-diluent-bailout.json" },
  { name: "plan_ccr_bailout.gas_ccr_diluent_bailout", command: "plan_ccr_bailout", argsFile: "frontend/results/testdata/gas-ccr-diluent-bailout.json" },
  // The printed report's model analysis: the trimix reference dive on the hybrid frontier.
  { name: "plan_dive.report_hybrid_frontier", command: "plan_dive", argsFile: "frontend/report/testdata/report-hybrid-frontier.json" },
  ...recorded,
];
