// Plans of the input sections' tests whose engine inputs are kept beside this file; the engine's
// answers to them are captured from those files (test/engine-answers).
import { defaultPlannerConfig, type PlanGasMix } from "../../plan-model";
import type { GoldenPlan } from "../../testdata/plans";

const trimix: PlanGasMix = {
  id: 1,
  name: "Trimix 18/45",
  o2: 18,
  he: 45,
  color: "#4a9eca",
  useType: "Bottom Gas",
  cylinders: { sizeL: 12, count: 2, workingPressureBar: 232, mount: "back" },
  limitsOc: { maxPpO2Bar: 1.4 },
};

const nitrox50: PlanGasMix = {
  id: 2,
  name: "Nitrox 50",
  o2: 50,
  he: 0,
  color: "#64c88c",
  useType: "Deco Gas",
  cylinders: { sizeL: 7, count: 1, workingPressureBar: 200, mount: "sling" },
  limitsOc: { maxPpO2Bar: 1.6, switchDepthM: 21 },
  switchDepth: 21,
};

/** A 60 m trimix dive planned with the Thalmann GF calibration. */
export const GF_CALIBRATION: GoldenPlan = {
  file: "plan-input.gf-calibration.json",
  levels: [{ id: 1, depth: 60, bottomTime: 20, label: "" }],
  gasMixes: [trimix, nitrox50],
  config: { ...defaultPlannerConfig(), algorithm: "thalmann-gf-solver", thalmannVariant: "XValHe9040", overrunConfig: { enabled: false, rows: [] } },
};

export const INPUT_GOLDEN_PLANS = [GF_CALIBRATION];
