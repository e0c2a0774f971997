import { afterEach, describe, expect, it, vi } from "vitest";

import type { GasWaypointRow, PlanResult } from "../planner/engine-types";
import { capturedAnswer } from "../test/engine-answers";
import { toChartStep, type ChartStep } from "./chart-step";
import type { HeldWarning } from "./plan-results";
import {
  bottomGasOf,
  mergeSchedulePhases,
  readSchedulePreset,
  roundUpWhole,
  scheduleCellFlags,
  scheduleColumns,
  scheduleRows,
  SCHEDULE_VIEW_KEY,
  writeSchedulePreset,
  type SchedulePreset,
} from "./schedule";

const trimix = capturedAnswer("plan_dive.trimix_60m_20min").data as PlanResult;
const trimixSteps = trimix.steps.map(toChartStep);
const colours = { surface: "s", stop: "stop", level: "level", line: "line" };

function rowsOf(steps: readonly ChartStep[], preset: SchedulePreset, warnings: HeldWarning[] = [], waypoints: GasWaypointRow[] = []) {
  const columns = scheduleColumns(preset, { steps, waypoints });
  return scheduleRows(steps, columns, colours, preset, waypoints, warnings);
}

const step = (time: number, depth: number, type: ChartStep["type"], gas: string, extra: Partial<ChartStep> = {}): ChartStep => ({
  time,
  depth,
  ceiling: 0,
  gas,
  mode: "OC",
  type,
  ...extra,
});

describe("schedule phases", () => {
  it("folds a gas switch into the stop at its depth in basic and slate, and keeps it in advanced", () => {
    const basic = rowsOf(trimixSteps, "basic");
    const advanced = rowsOf(trimixSteps, "advanced");
    expect(basic.map((row) => row.data.phase)).not.toContain("Gas switch");
    expect(advanced.filter((row) => row.data.phase === "Gas switch").map((row) => [row.data.depth, row.data.gas, row.data.duration])).toEqual([
      ["21", "OC 50%", "-"],
      ["6", "OC 100%", "-"],
    ]);
    const stopAt21 = basic.find((row) => row.data.phase === "Stop" && row.data.depth === "21");
    expect([stopAt21?.data.gas, stopAt21?.data.duration, stopAt21?.data.runtime]).toEqual(["OC 50%", "1", "34"]);
    expect(basic.slice(0, 4).map((row) => [row.data.phase, row.data.depth, row.data.duration, row.data.runtime, row.data.gas])).toEqual([
      ["Surface", "Surface", "-", "0", "OC 18/45"],
      ["Descent", "60", "3", "3", "OC 18/45"],
      ["Level", "60", "20", "23", "OC 18/45"],
      ["Ascent", "33", "3", "26", "OC 18/45"],
    ]);
    const slate = rowsOf(trimixSteps, "slate");
    expect(slate.map((row) => row.data.depth)).toEqual(["60", "33", "24", "21", "18", "15", "12", "9", "6", "3"]);
  });

  it("makes a setpoint switch between levels at other depths a plain level in basic", () => {
    const steps = [
      step(0, 0, "level", "10/50", { mode: "CC" }),
      step(4, 40, "descent", "10/50", { mode: "CC" }),
      step(20, 40, "level", "10/50", { mode: "CC" }),
      step(20, 30, "setpointSwitch", "10/50", { mode: "CC", switchKind: "setpoint", ppO2: "1.20" }),
      step(30, 20, "level", "10/50", { mode: "CC" }),
    ];
    expect(rowsOf(steps, "basic").map((row) => row.data.phase)).toEqual(["Surface", "Descent", "Level", "Level", "Level"]);
    expect(rowsOf(steps, "advanced").map((row) => row.data.phase)).toContain("Setpoint switch");
    expect(mergeSchedulePhases(steps, true).some((phase) => phase.switchKind !== undefined || phase.type === "setpointSwitch")).toBe(false);
  });

  it("shows the bottom gas on a travel-gas descent until the first stop, ascent or switch", () => {
    const steps = [
      step(0, 0, "level", "32%"),
      step(2, 20, "descent", "32%"),
      step(2, 20, "level", "18/45", { switchKind: "gas" }),
      step(4, 50, "descent", "18/45"),
      step(24, 50, "level", "18/45"),
      step(28, 21, "ascent", "18/45"),
      step(29, 21, "stop", "50%"),
    ];
    expect(bottomGasOf(steps)).toBe("18/45");
    expect(rowsOf(steps, "advanced").map((row) => [row.data.phase, row.data.gas])).toEqual([
      ["Surface", "OC 18/45"],
      ["Descent", "OC 18/45"],
      ["Gas switch", "OC 18/45"],
      ["Descent", "OC 18/45"],
      ["Level", "OC 18/45"],
      ["Ascent", "OC 18/45"],
      ["Stop", "OC 50%"],
    ]);
    const descentOnly = [step(0, 0, "level", "32%"), step(2, 20, "descent", "32%"), step(6, 20, "ascent", "32%"), step(8, 0, "ascent", "32%")];
    expect(rowsOf(descentOnly, "basic")[1].data.gas).toBe("OC 32%");
    expect([bottomGasOf([]), bottomGasOf(descentOnly)]).toEqual(["Air", "32%"]);
  });

  it("keeps two stops at one depth on different gases as two rows", () => {
    const steps = [step(0, 0, "level", "air"), step(3, 30, "descent", "air"), step(20, 30, "level", "air"), step(22, 6, "ascent", "air"), step(24, 6, "stop", "air"), step(30, 6, "stop", "100%")];
    expect(rowsOf(steps, "basic").filter((row) => row.data.phase === "Stop").map((row) => [row.data.gas, row.data.duration])).toEqual([
      ["OC air", "2"],
      ["OC 100%", "6"],
    ]);
  });

  it("rounds up after taking off a ten-billionth", () => {
    expect([6.0000000001, 6.2, 6, 0, 5.9999].map(roundUpWhole)).toEqual([6, 7, 6, 0, 6]);
    const steps = [step(0, 0, "level", "air"), step(2, 6.0000000001, "descent", "air", { ceiling: 2.1 }), step(10, 6.2, "level", "air")];
    expect(rowsOf(steps, "advanced").map((row) => [row.data.depth, row.data.ceiling])).toEqual([["Surface", "-"], ["6", "3"], ["7", "-"]]);
  });

  it("shows \"-\" for missing and non-finite values", () => {
    const steps = [step(0, 0, "level", "air"), { time: 5, depth: 20, ceiling: Number.NaN, gas: "air", type: "descent", mode: "OC" } as ChartStep];
    const row = rowsOf(steps, "advanced")[1];
    expect([row.data.ppo2, row.data.ceiling, row.data.density, row.data.cns, row.data.end]).toEqual(["-", "-", "-", "-", "-"]);
  });
});

describe("cell flags", () => {
  const levelSteps = [step(0, 0, "level", "air"), step(3, 30, "descent", "air"), step(20, 30, "level", "air", { ppO2: "1.40" }), step(23, 0, "ascent", "air")];
  const warning = (fields: Partial<HeldWarning>): HeldWarning => ({
    severity: "Warning",
    code: "ppo2BottomExceeded",
    message: "ppO2 high",
    timeMin: 10,
    ...fields,
  });
  const flagsOf = (warnings: HeldWarning[]) => scheduleCellFlags(mergeSchedulePhases(levelSteps, false), warnings);

  it("flags only timed, mapped, non-Info warnings of the main plan", () => {
    expect(flagsOf([warning({ scope: { kind: "bailout", scenarioId: "b", label: "b" } })]).size).toBe(0);
    expect(flagsOf([warning({ severity: "Info" })]).size).toBe(0);
    expect(flagsOf([warning({ timeMin: null })]).size).toBe(0);
    expect(flagsOf([warning({ code: "gasIntoReserve" })]).size).toBe(0);
    expect(flagsOf([warning({})]).get(2)).toEqual({ ppo2: { severity: "warning", message: "ppO2 high" }, setpoint: { severity: "warning", message: "ppO2 high" } });
    expect(flagsOf([warning({ scope: { kind: "primary" } })]).get(2)?.ppo2?.severity).toBe("warning");
    expect([...flagsOf([warning({ timeMin: 0 })]).keys()]).toEqual([1]);
  });

  it("lets an error replace a warning, never the reverse, keeping the first message", () => {
    const first = warning({ message: "first warning" });
    const error = warning({ severity: "Error", message: "the error" });
    const later = warning({ severity: "Error", message: "later error" });
    expect(flagsOf([first, error, later]).get(2)?.ppo2).toEqual({ severity: "error", message: "the error" });
    expect(flagsOf([error, first]).get(2)?.ppo2).toEqual({ severity: "error", message: "the error" });
  });

  it("gives a finding at a hand-over between phases to the phase that begins there", () => {
    // The level starts at 3 min, where the descent ends; the dive ends at 23 min.
    const flaggedRows = (timeMin: number) => [...flagsOf([warning({ timeMin })]).keys()];
    const cases: [number, number[]][] = [
      [3, [2]],
      [3 - 1e-7, [2]],
      [2.5, [1]],
      [20, [3]],
      [23, [3]],
    ];
    for (const [timeMin, rows] of cases) expect(flaggedRows(timeMin), `timeMin ${timeMin}`).toEqual(rows);
  });

  it("marks the reference dive's rows where the engine's findings fall and gives the row its ppO₂ warning", () => {
    // The engine times the density advisory where 18/45 passes 5.2 g/L on the way down (about 54.5 m)
    // and the oxygen switch at its moment, where the ascent from 9 m on 50% ends at 0.88 bar.
    const [switchWarning, densityWarning] = trimix.warnings;
    expect([switchWarning.code, densityWarning.code]).toEqual(["gasSwitchPpo2Exceeded", "gasDensityAboveAdvisory"]);
    // Basic has no density column.
    const cases: [SchedulePreset, string[][], string[][]][] = [
      ["advanced", [["Descent", "60"]], [["Gas switch", "6", "1.62"], ["Stop", "6", "1.62"]]],
      ["basic", [], [["Stop", "6", "1.62"]]],
    ];
    for (const [preset, density, ppo2] of cases) {
      const rows = rowsOf(trimixSteps, preset, trimix.warnings);
      expect(rows.filter((row) => row.flags.density).map((row) => [row.data.phase, row.data.depth]), preset).toEqual(density);
      const flagged = rows.filter((row) => row.flags.ppo2);
      expect(flagged.map((row) => [row.data.phase, row.data.depth, row.data.ppo2]), preset).toEqual(ppo2);
      expect(flagged.every((row) => row.flags.ppo2?.severity === "error" && row.warning === switchWarning.message), preset).toBe(true);
      const ascentTo6 = rows.find((row) => row.data.phase === "Ascent" && row.data.depth === "6");
      expect([ascentTo6?.data.gas, ascentTo6?.data.ppo2, ascentTo6?.warning], preset).toEqual(["OC 50%", "0.88", undefined]);
    }
  });
});

describe("columns and slate", () => {
  const waypoints = trimix.summary.levelGasLedger;

  it("shows the waypoints of a plan with cylinder data, and no waypoint column without", () => {
    expect(scheduleColumns("slate", { steps: trimixSteps, waypoints }).map((column) => column.key)).toEqual(["depth", "duration", "runtime", "gas", "waypoint"]);
    const bare = waypoints.map((row) => ({ ...row, gasName: null }));
    expect(scheduleColumns("slate", { steps: trimixSteps, waypoints: bare }).map((column) => column.key)).toEqual(["depth", "duration", "runtime", "gas"]);
    const level = rowsOf(trimixSteps, "slate", [], waypoints)[0];
    expect([level.data.depth, level.data.duration, level.data.runtime, level.data.waypoint, level.belowTurn]).toEqual(["60", "20", "23", "105 / 108", true]);
    expect(rowsOf(trimixSteps, "slate", [], waypoints)[1].data.waypoint).toBe("-");
  });

  it("gives a rebreather slate its setpoint column and filters to a subset in the preset's order", () => {
    const loop = [step(0, 0, "level", "10/50", { mode: "CC", ppO2: "0.70" }), step(4, 40, "descent", "10/50", { mode: "CC", ppO2: "1.30" }), step(20, 40, "level", "10/50", { mode: "CC", ppO2: "1.30" })];
    expect(scheduleColumns("slate", { steps: loop, waypoints }).map((column) => column.key)).toEqual(["depth", "duration", "runtime", "gas", "setpoint"]);
    expect(rowsOf(loop, "slate", [], waypoints)[0].data).toEqual({ depth: "40", duration: "16", runtime: "20", gas: "CC 10/50", setpoint: "1.30" });
    expect(scheduleColumns("advanced", { subset: ["otu", "gas", "depth"] }).map((column) => column.key)).toEqual(["depth", "gas", "otu"]);
    expect(scheduleColumns("basic").map((column) => column.label)).toEqual(["Phase", "Depth", "Time", "Runtime", "Gas", "ppO₂"]);
  });

  it("gives the rows their accents", () => {
    const rows = rowsOf(trimixSteps, "advanced");
    expect(rows.slice(0, 3).map((row) => row.color)).toEqual(["s", "line", "level"]);
    expect(rows.find((row) => row.data.phase === "Stop")?.color).toBe("stop");
    expect(rows.find((row) => row.data.phase === "Gas switch")?.color).toBeUndefined();
    expect(rowsOf(trimixSteps, "slate").every((row) => row.color === undefined)).toBe(true);
  });
});

describe("stored preset", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    localStorage.clear();
  });

  it.each([
    [null, "slate"],
    ["compact", "slate"],
    ["basic", "basic"],
    ["advanced", "advanced"],
  ])("reads %s as %s", (stored, expected) => {
    if (stored !== null) localStorage.setItem(SCHEDULE_VIEW_KEY, stored);
    expect(readSchedulePreset()).toBe(expected);
  });

  it("ignores a failed write", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    expect(() => writeSchedulePreset("advanced")).not.toThrow();
    expect(readSchedulePreset()).toBe("slate");
  });
});
