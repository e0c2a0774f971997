import { beforeEach, describe, expect, it } from "vitest";

import { defaultPlannerConfig, type PlannerConfig } from "../plan-model";
import { createPlanStore } from "../plan-store";
import { configFromDefaults, defaultsOfConfig, PLANNER_DEFAULTS_KEY, readPlannerDefaults, savePlannerDefaults, subscribePlannerDefaults, type PlannerDefaults } from "./planner-defaults";

const meta = { name: "", date: "", time: "", location: "", invitees: [] };
const store = (value: unknown) => localStorage.setItem(PLANNER_DEFAULTS_KEY, typeof value === "string" ? value : JSON.stringify(value));

beforeEach(() => localStorage.clear());

describe("saving the defaults", () => {
  it("keeps the config per mode without the plan's own keys and with no break gas", () => {
    const config: PlannerConfig = {
      ...defaultPlannerConfig(),
      ccrMode: true,
      ccrO2RowSeeded: true,
      surfaceIntervalOverrideMin: 90,
      workingSacLPerMin: 17,
      waterTemperatureC: undefined,
      airBreaks: { ...defaultPlannerConfig().airBreaks, enabled: true, breakGasIndex: 2 },
    };
    savePlannerDefaults(config, 1234);
    const saved = readPlannerDefaults()!;
    expect(saved.updatedAt).toBe(1234);
    expect(saved.oc).toBeUndefined();
    expect(saved.ccr).toEqual(defaultsOfConfig(config));
    for (const key of ["ccrMode", "ccrO2RowSeeded", "surfaceIntervalOverrideMin", "waterTemperatureC"]) expect(saved.ccr).not.toHaveProperty(key);
    expect(saved.ccr!.workingSacLPerMin).toBe(17);
    expect(saved.ccr!.airBreaks).toMatchObject({ enabled: true, breakGasIndex: null });
    savePlannerDefaults({ ...defaultPlannerConfig(), workingSacLPerMin: 14 }, 2000);
    expect(readPlannerDefaults()).toMatchObject({ updatedAt: 2000, oc: { workingSacLPerMin: 14 }, ccr: { workingSacLPerMin: 17 } });
  });

  it("tells listeners, and every updateConfig of the store saves", () => {
    const heard: PlannerDefaults[] = [];
    const stop = subscribePlannerDefaults((defaults) => heard.push(defaults));
    const plans = createPlanStore();
    plans.getState().updateConfig({ workingSacLPerMin: 16 });
    stop();
    plans.getState().updateConfig({ workingSacLPerMin: 18 });
    expect(heard).toHaveLength(1);
    expect(heard[0].oc!.workingSacLPerMin).toBe(16);
    expect(readPlannerDefaults()!.oc!.workingSacLPerMin).toBe(18);
  });
});

describe("a new plan from the defaults", () => {
  const base = defaultPlannerConfig();
  const cases: { name: string; stored: unknown; ccrMode: boolean; expect: (config: PlannerConfig) => void }[] = [
    {
      name: "defaults of a rebreather plan never seed an open-circuit plan",
      stored: { ccr: { workingSacLPerMin: 22 }, updatedAt: 1 },
      ccrMode: false,
      expect: (config) => expect(config).toEqual(base),
    },
    {
      name: "a text gfLow is ignored, a number taken",
      stored: { oc: { gfLow: "40", gfHigh: 80 }, updatedAt: 1 },
      ccrMode: false,
      expect: (config) => expect([config.gfLow, config.gfHigh]).toEqual([40, 80]),
    },
    {
      name: "an icdConfig without eadToleranceM keeps 2",
      stored: { oc: { icdConfig: { minDepthM: 30, checkEadConsistency: false, maxPpn2Increase: "x" } }, updatedAt: 1 },
      ccrMode: false,
      expect: (config) => expect(config.icdConfig).toEqual({ ...base.icdConfig, minDepthM: 30, checkEadConsistency: false }),
    },
    {
      name: "ccrMode, surfaceIntervalOverrideMin and ccrO2RowSeeded are never taken",
      stored: { oc: { ccrMode: true, surfaceIntervalOverrideMin: 60, ccrO2RowSeeded: true }, updatedAt: 1 },
      ccrMode: false,
      expect: (config) => {
        expect(config.ccrMode).toBe(false);
        expect(config.surfaceIntervalOverrideMin).toBeNull();
        expect(config).not.toHaveProperty("ccrO2RowSeeded");
      },
    },
    {
      name: "a list for an object, an object for a list and NaN-like values are ignored",
      stored: { oc: { airBreaks: [1], descentSegments: { a: 1 }, altitude: null, scrubberDurationMin: 120, unknownKey: 5 }, updatedAt: 1 },
      ccrMode: false,
      expect: (config) => {
        expect(config.airBreaks).toEqual(base.airBreaks);
        expect(config.descentSegments).toEqual(base.descentSegments);
        expect(config.altitude).toBe(0);
        expect(config.scrubberDurationMin).toBe(120);
        expect(config).not.toHaveProperty("unknownKey");
      },
    },
    {
      name: "the named optional keys are taken when defined",
      stored: { ccr: { overrunConfig: { enabled: false, rows: [] }, gasReserve: { backGas: { kind: "Halves" } }, hybridBuhlmannWeight: 0.5 }, updatedAt: 1 },
      ccrMode: true,
      expect: (config) => {
        expect(config.overrunConfig).toEqual({ enabled: false, rows: [] });
        expect(config.gasReserve).toEqual({ backGas: { kind: "Halves" } });
        expect(config.hybridBuhlmannWeight).toBe(0.5);
        expect(config.ccrMode).toBe(true);
      },
    },
    { name: "unreadable storage gives no defaults", stored: "{not json", ccrMode: false, expect: (config) => expect(config).toEqual(base) },
    { name: "a stored list gives no defaults", stored: [1, 2], ccrMode: false, expect: (config) => expect(config).toEqual(base) },
  ];
  it.each(cases)("$name", ({ stored, ccrMode, expect: check }) => {
    store(stored);
    check(configFromDefaults(ccrMode));
  });

  it("seeds the next new plan of the same mode through the store", () => {
    const plans = createPlanStore();
    plans.getState().createPlan(meta);
    plans.getState().updateConfig({ workingSacLPerMin: 17, surfaceIntervalOverrideMin: 45 });
    const next = plans.getState().createPlan(meta);
    expect(next.config.workingSacLPerMin).toBe(17);
    expect(next.config.surfaceIntervalOverrideMin).toBeNull();
    const rebreather = plans.getState().createPlan(meta, { ccrMode: true });
    expect(rebreather.config.workingSacLPerMin).toBe(15);
  });
});
