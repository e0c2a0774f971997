import { readFileSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";

import { describe, expect, it } from "vitest";

import { capturedAnswer } from "../test/engine-answers";
import type { PlanResult } from "./engine-types";
import { buildPlanInput, setpointSchedule, splitSharedConfig } from "./plan-input";
import { defaultPlannerConfig, type PlanGasMix, type PlanLevel, type PlannerConfig } from "./plan-model";
import { GOLDEN_PLANS, OPEN_CIRCUIT, REBREATHER } from "./testdata/plans";

// BENTHORIX_UPDATE_GOLDEN=1 rewrites the golden inputs; the engine answers are then re-captured.
const update = process.env.BENTHORIX_UPDATE_GOLDEN === "1";

describe("golden engine inputs", () => {
  it.each(GOLDEN_PLANS.map((plan) => [plan.file, plan] as const))("%s", (file, plan) => {
    const text = `${JSON.stringify({ input: buildPlanInput(plan.levels, plan.gasMixes, plan.config) }, null, 1)}\n`;
    const path = resolve(__dirname, "testdata", file);
    if (update) writeFileSync(path, text);
    // Key order included: the text is compared, not the parsed value.
    expect(text).toBe(readFileSync(path, "utf8"));
  });

  it.each([
    ["plan_dive.golden_open_circuit", false],
    ["plan_dive.golden_rebreather", true],
  ])("%s is planned by the engine", (name, ccr) => {
    const result = capturedAnswer(name).data as PlanResult;
    expect(result.steps.length).toBeGreaterThan(0);
    expect(result.summary.unresolvable).toBeUndefined();
    expect(result.summary.ccrGasPlan !== undefined).toBe(ccr);
    expect(result.steps.some((row) => (row.tissues?.length ?? 0) === 16)).toBe(true);
  });
});

const level = (depth: number, id = 1): PlanLevel => ({ id, depth, bottomTime: 20, label: "" });
const air: PlanGasMix = {
  id: 1,
  name: "Air",
  o2: 21,
  he: 0,
  color: "#4a9eca",
  useType: "Bottom Gas",
  cylinders: { sizeL: 12, count: 1, workingPressureBar: 232, mount: "back" },
};
const config = (patch: Partial<PlannerConfig>): PlannerConfig => ({ ...defaultPlannerConfig(), ...patch });
const built = (patch: Partial<PlannerConfig>, levels = [level(30)]) =>
  buildPlanInput(levels, [air], config(patch)).config as unknown as Record<string, unknown>;

describe("buildPlanInput config", () => {
  it("writes no rebreather keys for open circuit", () => {
    const oc = built({ scrubberDurationMin: 120 });
    for (const key of ["ccrDecoSetpointBar", "ccrSuitLiftL", "scrubberDurationMin", "ccrLoopVolumeL"]) expect(oc).not.toHaveProperty(key);
    expect(oc.ccrSetpoints).toEqual([]);
  });

  it("orders the custom setpoints by depth after the working setpoint at the deepest level", () => {
    const levels = [level(35, 1), level(45, 2), level(20, 3)];
    const ccr = config({ ccrMode: true, ccrCustomSetpoints: [{ depthM: 40, ppo2Bar: 1.2 }, { depthM: 20, ppo2Bar: 1.0 }] });
    expect(setpointSchedule(levels, ccr)).toEqual([
      { ppo2Bar: 0.7, switch: { type: "atDepth", value: 0 } },
      { ppo2Bar: 1.3, switch: { type: "atDepth", value: 45 } },
      { ppo2Bar: 1.0, switch: { type: "atDepth", value: 20 } },
      { ppo2Bar: 1.2, switch: { type: "atDepth", value: 40 } },
    ]);
    expect(ccr.ccrCustomSetpoints.map((setpoint) => setpoint.depthM)).toEqual([40, 20]);
    expect(setpointSchedule([], { ...ccr, ccrCustomSetpoints: [] })[1].switch.value).toBe(30);
  });

  it.each<[string, Partial<PlannerConfig>, Record<string, unknown>, string[]]>([
    ["no drysuit", { ccrMode: true, ccrDrysuit: false, ccrSuitLiftL: 9 }, { ccrSuitLiftL: 0 }, []],
    ["drysuit", { ccrMode: true, ccrSuitLiftL: 9 }, { ccrSuitLiftL: 9 }, []],
    ["scrubber not tracked", { ccrMode: true, scrubberDurationMin: 0 }, {}, ["scrubberDurationMin"]],
    ["buhlmann", { algorithm: "buhlmann" }, { algorithm: "Buhlmann" }, ["thalmannVariant", "hybridConfig", "gfSolverManual"]],
    [
      "hybrid",
      { algorithm: "hybrid", hybridBuhlmannWeight: 0.7 },
      { algorithm: "HybridMaxCeiling", thalmannVariant: "VVal79", hybridConfig: { buhlmannWeight: 0.7, thalmannWeight: 1 - 0.7, ceilingPolicy: "MaxCeiling" } },
      ["gfSolverManual"],
    ],
    ["unknown ceiling policy", { algorithm: "hybrid-frontier", hybridCeilingPolicy: "sideways" }, { hybridConfig: { buhlmannWeight: 0.5, thalmannWeight: 0.5 } }, []],
    ["gf solver", { algorithm: "thalmann-gf-solver", thalmannVariant: "XValHe9040" }, { algorithm: "ThalmannGfSolver", thalmannVariant: "XValHe9040", gfSolverManual: false }, []],
    // An unknown word reaches the engine as it stands, so its refusal names the word.
    ["unknown algorithm", { algorithm: "bubbles" }, { algorithm: "bubbles" }, ["thalmannVariant", "hybridConfig", "gfSolverManual"]],
    ["algorithm naming an object property", { algorithm: "constructor" }, { algorithm: "constructor" }, ["thalmannVariant"]],
    ["gradient factors", { gfLow: 35, gfHigh: 80 }, { gfLow: 0.35, gfHigh: 0.8 }, []],
    ["non-finite gradient factors", { gfLow: Number.NaN, gfHigh: Number.POSITIVE_INFINITY }, { gfLow: 0.4, gfHigh: 0.7 }, []],
    ["stop time", { minStopTimeSec: 30 }, { minStopTimeMin: 0.5 }, []],
    ["water", { waterType: "fresh" }, { waterType: "Fresh" }, []],
    ["unknown water", { waterType: "brine" }, { waterType: "Salt" }, []],
    ["continuous", { firstStopPolicy: "continuous" }, { firstStopPolicy: "Continuous", maxPpo2Bottom: 1.4, maxPpo2Deco: 1.6 }, []],
    ["missing rates", { workingSacLPerMin: undefined, decoSacLPerMin: Number.NaN }, { workingSacLPerMin: 20, decoSacLPerMin: 12 }, []],
    [
      "overrun rows",
      { overrunConfig: { enabled: true, rows: [{ extraTimeMin: -5, extraDepthM: 3 }, { extraTimeMin: 5, extraDepthM: Number.NaN }, { extraTimeMin: 5, extraDepthM: 0 }] } },
      { overrunConfig: { enabled: true, rows: [{ extraTimeMin: 5, extraDepthM: 0 }] } },
      [],
    ],
    ["disabled overruns", { overrunConfig: { enabled: false, rows: [{ extraTimeMin: 5, extraDepthM: 3 }] } }, {}, ["overrunConfig"]],
    ["no reserve", { gasReserve: null }, {}, ["gasReserve", "airBreaks", "waterTemperatureC"]],
    ["temperature", { waterTemperatureC: 8 }, { waterTemperatureC: 8 }, []],
  ])("%s", (_name, patch, expected, absent) => {
    const out = built(patch);
    expect(out).toMatchObject(expected);
    for (const key of absent) expect(out).not.toHaveProperty(key);
  });

  it.each<[string, Partial<PlannerConfig>, unknown]>([
    ["open circuit", { airBreaks: { ...defaultPlannerConfig().airBreaks, enabled: true, breakGasIndex: 1, breakSetpointBar: 0.9 } },
      { enabled: true, cnsTriggerPercent: 80, decoIntervalMin: 20, breakDurationMin: 5, breakGasIndex: 1 }],
    ["loop", { ccrMode: true, airBreaks: { ...defaultPlannerConfig().airBreaks, enabled: true, breakSetpointBar: 0.9, runtimeTriggerMin: 60 } },
      { enabled: true, cnsTriggerPercent: 80, runtimeTriggerMin: 60, decoIntervalMin: 20, breakDurationMin: 5, breakSetpointBar: 0.9 }],
    ["rebreather with a break gas", { ccrMode: true, airBreaks: { ...defaultPlannerConfig().airBreaks, enabled: true, cnsTriggerPercent: null, breakGasIndex: 2, breakSetpointBar: 0.9 } },
      { enabled: true, decoIntervalMin: 20, breakDurationMin: 5, breakGasIndex: 2 }],
    ["rebreather told to break on the loop", { ccrMode: true, airBreaks: { ...defaultPlannerConfig().airBreaks, enabled: true, breakOn: "loop", breakGasIndex: 2 } },
      { enabled: true, cnsTriggerPercent: 80, decoIntervalMin: 20, breakDurationMin: 5 }],
  ])("air breaks: %s", (_name, patch, expected) => {
    expect(built(patch).airBreaks).toEqual(expected);
  });
});

describe("buildPlanInput levels, gases and series keys", () => {
  it("writes level extras only when present and every gas in order without ids", () => {
    const input = buildPlanInput(
      [{ ...level(30), timeMode: "noDeco", ndlMarginMin: 3 }, level(20, 2)],
      [
        { ...air, id: 7, cylinders: undefined, tankSize: 11.1, cylinderConfig: "backmount-double", maxPpO2: 1.3 },
        { ...air, id: 3, useType: "Offboard Diluent", cylinders: { count: 1, mount: "sling" } },
        { ...air, id: 4, useType: "Mystery" as never, switchDepth: 12 },
      ],
      config({}),
    );
    expect(input.levels).toEqual([
      { depthM: 30, bottomTimeMin: 20, timeMode: "noDeco", ndlMarginMin: 3 },
      { depthM: 20, bottomTimeMin: 20 },
    ]);
    expect(input.gases).toEqual([
      { o2Percent: 21, hePercent: 0, switchDepthM: null, offboardDiluent: false, useType: "BottomGas", volumeMultiplier: 2, tankSizeL: 11.1, workingPressureBar: null, color: "#4a9eca", maxPpo2: 1.3, limitsOc: { maxPpo2: 1.3, switchDepthM: null }, limitsCcr: null },
      { o2Percent: 21, hePercent: 0, switchDepthM: null, offboardDiluent: true, useType: "CcrDiluent", volumeMultiplier: 1, tankSizeL: null, workingPressureBar: null, color: "#4a9eca", maxPpo2: null, limitsOc: null, limitsCcr: { maxPpo2: 1.1, switchDepthM: null } },
      { o2Percent: 21, hePercent: 0, switchDepthM: 12, offboardDiluent: false, useType: "BottomGas", volumeMultiplier: 1, tankSizeL: 12, workingPressureBar: 232, color: "#4a9eca", maxPpo2: null, limitsOc: { maxPpo2: 1.4, switchDepthM: 12 }, limitsCcr: null },
    ]);
  });

  it("sends the start offset and override only with preceding dives", () => {
    const withOverride = config({ surfaceIntervalOverrideMin: 3000.4 });
    const alone = buildPlanInput([level(30)], [air], withOverride, { startOffsetMin: 90 });
    expect(Object.keys(alone)).toEqual(["levels", "gases", "config"]);
    const preceding = buildPlanInput([level(20)], [air], config({}), { includeTissues: false });
    const dive = { startOffsetMin: 0, levels: preceding.levels, gases: preceding.gases, config: preceding.config };
    const series = buildPlanInput([level(30)], [air], withOverride, { precedingDives: [dive], startOffsetMin: 200 });
    expect(Object.keys(series)).toEqual(["levels", "gases", "config", "precedingDives", "startOffsetMin", "surfaceIntervalOverrideMin"]);
    expect([series.startOffsetMin, series.surfaceIntervalOverrideMin]).toEqual([200, 2880]);
    expect(preceding.config.includeTissues).toBe(false);
    const noOffset = buildPlanInput([level(30)], [air], config({ surfaceIntervalOverrideMin: -4 }), { precedingDives: [dive] });
    expect([noOffset.startOffsetMin, noOffset.surfaceIntervalOverrideMin]).toEqual([null, 0]);
  });
});

describe("splitSharedConfig", () => {
  it("shares the profile and water, and leaves gases and the rest to each member", () => {
    const { sharedConfig, memberSettings } = splitSharedConfig(REBREATHER.levels, REBREATHER.gasMixes, REBREATHER.config);
    const input = buildPlanInput(REBREATHER.levels, REBREATHER.gasMixes, REBREATHER.config);
    expect(Object.keys(sharedConfig.config)).toEqual([
      "waterType", "altitudeM", "descentSegments", "ascentRates", "stopIncrementM", "lastStopDepthM", "minStopTimeMin", "icdConfig",
    ]);
    expect(sharedConfig.levels).toEqual(input.levels);
    expect(memberSettings.gases).toEqual(input.gases);
    expect({ ...sharedConfig.config, ...memberSettings.config }).toEqual(input.config);
    expect(memberSettings.config).toHaveProperty("ccrSetpoints");
    expect(splitSharedConfig(OPEN_CIRCUIT.levels, OPEN_CIRCUIT.gasMixes, OPEN_CIRCUIT.config).memberSettings.config).toHaveProperty("gfLow", 0.35);
  });
});
