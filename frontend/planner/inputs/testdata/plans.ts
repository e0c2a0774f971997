// Plans of the input sections' tests whose engine inputs are kept beside this file; the engine's
// answers to them are captured from those files (test/engine-answers).
import { defaultPlannerConfig } from "../../plan-model";
import { type GoldenPlan, nitrox50, trimix } from "../../testdata/plans";

/** A 60 m trimix dive planned with the Thalmann GF calibration. */
export const GF_CALIBRATION: GoldenPlan = {
  file: "plan-input.gf-calibration.json",
  levels: [{ id: 1, depth: 60, bottomTime: 20, label: "" }],
  gasMixes: [trimix, nitrox50],
  config: { ...defaultPlannerConfig(), algorithm: "thalmann-gf-solver", thalmannVariant: "XValHe9040", overrunConfig: { enabled: false, rows: [] } },
};

export const INPUT_GOLDEN_PLANS = [GF_CALIBRATION];
