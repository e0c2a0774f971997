// Plans whose engine inputs are kept as golden files beside this one. The golden files are the
// argument files the engine answers are captured from (test/engine-answers), so the builder and
// the engine are checked against each other on every key.
import { defaultPlannerConfig, type PlanGasMix, type PlanLevel, type PlannerConfig } from "../plan-model";

export interface GoldenPlan {
  /** File name under planner/testdata/. */
  file: string;
  levels: PlanLevel[];
  gasMixes: PlanGasMix[];
  config: PlannerConfig;
}

/** The reference dive's gases: 18/45 back gas, EAN50 from 21 m and oxygen from 6 m. */
export const trimix: PlanGasMix = {
  id: 1,
  name: "Trimix 18/45",
  o2: 18,
  he: 45,
  color: "#4a9eca",
  useType: "Bottom Gas",
  cylinders: { sizeL: 12, count: 2, workingPressureBar: 232, mount: "back" },
  limitsOc: { maxPpO2Bar: 1.4 },
};

export const nitrox50: PlanGasMix = {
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

export const oxygenDeco: PlanGasMix = {
  id: 3,
  name: "Oxygen",
  o2: 100,
  he: 0,
  color: "#d4b832",
  useType: "Deco Gas",
  cylinders: { sizeL: 7, count: 1, workingPressureBar: 200, mount: "sling" },
  limitsOc: { maxPpO2Bar: 1.6, switchDepthM: 6 },
  switchDepth: 6,
};

export const OPEN_CIRCUIT: GoldenPlan = {
  file: "plan-input.open-circuit.json",
  levels: [
    { id: 1, depth: 50, bottomTime: 20, label: "wreck" },
    { id: 2, depth: 40, bottomTime: 5, label: "" },
  ],
  gasMixes: [trimix, nitrox50, oxygenDeco],
  config: {
    ...defaultPlannerConfig(),
    gfLow: 35,
    gfHigh: 80,
    minStopTimeSec: 30,
    gasReserve: { backGas: { kind: "Thirds" }, decoGas: { kind: "FixedBar", fixedBar: 50 } },
    overrunConfig: { enabled: true, rows: [{ extraTimeMin: 5, extraDepthM: 3 }, { extraTimeMin: -5, extraDepthM: 0 }] },
  },
};

const diluent: PlanGasMix = {
  id: 1,
  name: "Trimix 10/50",
  o2: 10,
  he: 50,
  color: "#4a9eca",
  useType: "Onboard Diluent",
  cylinders: { sizeL: 3, count: 1, workingPressureBar: 200, mount: "onboard" },
  limitsCcr: { maxPpO2Bar: 1.1 },
};

const oxygenRow: PlanGasMix = {
  id: 2,
  name: "O₂",
  o2: 100,
  he: 0,
  color: "#64c88c",
  useType: "CCR Oxygen",
  cylinders: { sizeL: 3, count: 1, workingPressureBar: 200, mount: "onboard" },
  limitsCcr: { maxPpO2Bar: 1.6 },
};

const bailout: PlanGasMix = {
  id: 3,
  name: "Trimix 18/45",
  o2: 18,
  he: 45,
  color: "#d4b832",
  useType: "Diluent + Bailout",
  cylinders: { sizeL: 11.1, count: 1, workingPressureBar: 207, mount: "sling" },
  limitsOc: { maxPpO2Bar: 1.4 },
  limitsCcr: { maxPpO2Bar: 1.2 },
};

export const REBREATHER: GoldenPlan = {
  file: "plan-input.rebreather.json",
  levels: [{ id: 1, depth: 60, bottomTime: 25, label: "" }],
  gasMixes: [diluent, oxygenRow, bailout, { ...nitrox50, id: 4, useType: "OC Bailout" }],
  config: {
    ...defaultPlannerConfig(),
    gfLow: 30,
    gfHigh: 75,
    ccrMode: true,
    ccrO2RowSeeded: true,
    ccrCustomSetpoints: [
      { depthM: 40, ppo2Bar: 1.2 },
      { depthM: 20, ppo2Bar: 1.0 },
    ],
    scrubberDurationMin: 180,
    overrunConfig: { enabled: false, rows: [] },
  },
};

/** A rebreather set with no bailout gas: the check answers the missing-bailout warning. */
export const NO_BAILOUT: GoldenPlan = {
  file: "check-gas-set.no-bailout.json",
  levels: [{ id: 1, depth: 60, bottomTime: 25, label: "" }],
  gasMixes: [diluent, oxygenRow],
  config: { ...defaultPlannerConfig(), ccrMode: true, ccrO2RowSeeded: true },
};

/** An open-circuit set with nothing breathable at 100 m. */
export const NO_BREATHABLE: GoldenPlan = {
  file: "check-gas-set.no-breathable.json",
  levels: [{ id: 1, depth: 100, bottomTime: 10, label: "" }],
  gasMixes: [{ ...nitrox50, id: 1, useType: "Bottom Gas", limitsOc: { maxPpO2Bar: 1.4 } }],
  config: defaultPlannerConfig(),
};

export const GOLDEN_PLANS = [OPEN_CIRCUIT, REBREATHER, NO_BAILOUT, NO_BREATHABLE];
