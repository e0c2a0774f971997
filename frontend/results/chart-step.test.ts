// Engine rows as chart steps, on rows the engine wrote (captured answers) where it has the case.
import { describe, expect, it } from "vitest";

import type { PlanResult, RuntimeRow } from "../planner/engine-types";
import { capturedAnswer } from "../test/engine-answers";
import { toChartStep } from "./chart-step";

const rowsOf = (name: string) => (capturedAnswer(name).data as PlanResult).steps;
const firstRow = (name: string, match: (row: RuntimeRow) => boolean): RuntimeRow => {
  const row = rowsOf(name).find(match);
  if (!row) throw new Error(`no such row in ${name}`);
  return row;
};

describe("toChartStep", () => {
  const cases: { name: string; row: RuntimeRow; type: string; switchKind?: string; ppO2?: string }[] = [
    { name: "safety stop", row: firstRow("plan_dive.thalmann_series_3_dives", (row) => row.stepType === "SafetyStop"), type: "level" },
    { name: "gas switch on open circuit", row: firstRow("plan_dive.trimix_60m_20min", (row) => row.stepType === "GasSwitch"), type: "level", switchKind: "gas" },
    { name: "gas switch on the loop", row: firstRow("plan_dive.golden_rebreather", (row) => row.stepType === "GasSwitch"), type: "level", switchKind: "diluent" },
    { name: "setpoint switch", row: firstRow("plan_dive.golden_rebreather", (row) => row.stepType === "SetpointSwitch"), type: "setpointSwitch", switchKind: "setpoint" },
    { name: "stop at 1.3 bar", row: firstRow("plan_dive.ccr_80m_25min", (row) => row.stepType === "Stop" && row.ppo2 === 1.3), type: "stop", ppO2: "1.30" },
  ];
  it.each(cases)("converts a $name", ({ row, type, switchKind, ppO2 }) => {
    const step = toChartStep(row);
    expect(step.type).toBe(type);
    expect(step.switchKind).toBe(switchKind);
    expect("switchKind" in step).toBe(switchKind !== undefined);
    if (ppO2) expect(step.ppO2).toBe(ppO2);
    expect([step.time, step.depth, step.ceiling, step.gas, step.mode]).toEqual([row.timeMin, row.depthM, row.ceilingM, row.gas, row.mode]);
  });

  it("leaves ppO2 out for a row without one, and keeps the field order", () => {
    const row = { ...rowsOf("plan_dive.trimix_60m_20min")[1], ppo2: null };
    const step = toChartStep(row);
    expect("ppO2" in step).toBe(false);
    expect(Object.keys(toChartStep(rowsOf("plan_dive.ccr_80m_25min")[1]))).toEqual([
      "time", "depth", "ceiling", "gas", "ppO2", "mode", "type", "gasDetail", "cnsPercent", "otu",
    ]);
  });
});
