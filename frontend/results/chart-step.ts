// The record every profile, schedule and report view draws, converted once from the engine's rows.
import type { GasDetail, RuntimeRow } from "../planner/engine-types";

export type ChartStepType = "descent" | "level" | "stop" | "ascent" | "setpointSwitch";
export type SwitchKind = "gas" | "diluent" | "setpoint";

export interface ChartStep {
  /** Minutes. */
  time: number;
  /** Metres. */
  depth: number;
  /** Metres. */
  ceiling: number;
  /** The engine's label, e.g. "16/40", "50%", "air". */
  gas: string;
  /** ppO2 with two decimals ("1.30"); absent when the row has none. */
  ppO2?: string;
  mode: "CC" | "OC";
  type: ChartStepType;
  switchKind?: SwitchKind;
  gasDetail?: GasDetail;
  cnsPercent?: number;
  otu?: number;
}

const STEP_TYPE: Record<string, ChartStepType> = {
  Descent: "descent",
  Level: "level",
  Stop: "stop",
  Ascent: "ascent",
  GasSwitch: "level",
  SetpointSwitch: "setpointSwitch",
};

/** One engine row as a chart step; a safety stop or an unknown step type draws as a level. */
export function toChartStep(row: RuntimeRow): ChartStep {
  const mode = row.mode === "CC" ? "CC" : "OC";
  const step = { time: row.timeMin, depth: row.depthM, ceiling: row.ceilingM, gas: row.gas } as ChartStep;
  if (typeof row.ppo2 === "number" && Number.isFinite(row.ppo2)) step.ppO2 = row.ppo2.toFixed(2);
  step.mode = mode;
  step.type = STEP_TYPE[row.stepType] ?? "level";
  if (row.stepType === "GasSwitch") step.switchKind = mode === "CC" ? "diluent" : "gas";
  else if (row.stepType === "SetpointSwitch") step.switchKind = "setpoint";
  if (row.gasDetail) step.gasDetail = row.gasDetail;
  step.cnsPercent = row.cnsPercent;
  step.otu = row.otu;
  return step;
}
