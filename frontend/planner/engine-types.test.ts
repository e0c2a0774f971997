// The plan result types against what the engine writes: every captured `plan_dive` answer is
// walked field by field, so a renamed, missing or retyped field fails here.
import { describe, expect, it } from "vitest";

import { capturedAnswers } from "../test/engine-answers";
import type {
  CcrDiluentBudget,
  CcrGasBudget,
  CcrOxygenBudget,
  CompartmentReport,
  GasBudgetTerm,
  GasDetail,
  GasLedgerEntry,
  GasLedgerPhase,
  GasUseRow,
  GasWaypointRow,
  PlanResult,
  PlanSummary,
  PlanUnresolvable,
  PlanWarning,
  RuntimeRow,
  SeriesLeg,
  SeriesRecord,
  WarningScope,
} from "./engine-types";

interface Field {
  kind: "number" | "string" | "boolean" | "list" | "object";
  nullable?: boolean;
  optional?: boolean;
  values?: readonly string[];
  item?: Field;
  shape?: Record<string, Field>;
}

// One descriptor per key of the type, so the compiler notices a type field without one.
type Shape<T> = { [K in keyof T]-?: Field };

const num: Field = { kind: "number" };
const str: Field = { kind: "string" };
const bool: Field = { kind: "boolean" };
const oneOf = (...values: string[]): Field => ({ kind: "string", values });
const nullable = (field: Field): Field => ({ ...field, nullable: true });
const optional = (field: Field): Field => ({ ...field, optional: true });
const list = (item: Field): Field => ({ kind: "list", item });
const object = <T>(shape: Shape<T>): Field => ({ kind: "object", shape: shape as Record<string, Field> });

const stepType = oneOf("Descent", "Level", "Stop", "Ascent", "GasSwitch", "SetpointSwitch", "SafetyStop");

const compartment = object<CompartmentReport>({
  compartment: num,
  halfTimeMin: num,
  saturationPercent: num,
  gfPercent: num,
  isLeading: bool,
  isControlling: bool,
});

const gasDetail = object<GasDetail>({
  ppN2Bar: num,
  ppHeBar: num,
  fo2Percent: num,
  fn2Percent: num,
  fhePercent: num,
  densityGl: num,
  endM: num,
});

const runtimeRow = object<RuntimeRow>({
  timeMin: num,
  depthM: num,
  ceilingM: num,
  gas: str,
  ppo2: nullable(num),
  mode: oneOf("CC", "OC"),
  stepType,
  cnsPercent: num,
  otu: num,
  gasDetail: optional(gasDetail),
  limitUsedPercent: optional(nullable(num)),
  tissues: optional(list(compartment)),
});

const gasUse = object<GasUseRow>({
  o2Percent: num,
  hePercent: num,
  volumeLiters: num,
  remainingBar: nullable(num),
  gasIndex: num,
  gasIndices: list(num),
  gasId: nullable(num),
  effectiveSizeL: nullable(num),
  fillPressureBar: nullable(num),
  openingVolumeL: nullable(num),
  deliveredL: nullable(num),
  endVolumeL: nullable(num),
  deficitL: nullable(num),
  deficitBar: nullable(num),
  role: oneOf("openCircuit", "loopDiluent", "loopOxygen", "loopDiluentAndBailout", "bailout", "airBreak"),
  loopDrawL: nullable(num),
  loopDrawBar: nullable(num),
});

const waypoint = object<GasWaypointRow>({
  levelIndex: num,
  gasName: nullable(str),
  waypointRemainingBar: nullable(num),
  minimumGasBar: nullable(num),
  belowTurnPressure: nullable(bool),
});

const phase = object<GasLedgerPhase>({
  kind: stepType,
  label: str,
  startDepthM: num,
  endDepthM: num,
  endTimeMin: num,
  durationMin: num,
  sacLPerMin: num,
  usedL: num,
  usedBar: nullable(num),
  balanceL: nullable(num),
  balanceBar: nullable(num),
  exhausted: bool,
  minimumGasBar: nullable(num),
  minimumGasL: nullable(num),
  gasToNextSwitchBar: nullable(num),
  belowTurnPressure: nullable(bool),
});

const ledger = object<GasLedgerEntry>({
  gasId: nullable(num),
  gasIndices: list(num),
  gasName: str,
  o2Percent: num,
  hePercent: num,
  cylinderLabel: nullable(str),
  effectiveSizeL: nullable(num),
  fillPressureBar: nullable(num),
  openingVolumeL: nullable(num),
  phases: list(phase),
  requiredL: num,
  deliveredL: nullable(num),
  closingVolumeL: nullable(num),
  closingPressureBar: nullable(num),
  shortfallL: nullable(num),
  shortfallBar: nullable(num),
  reserveVolumeL: nullable(num),
  reservePressureBar: nullable(num),
  reserveRule: str,
  marginL: nullable(num),
  marginBar: nullable(num),
  verdict: oneOf("Short", "IntoReserve", "Ok"),
  firstBreathedAtMin: nullable(num),
  firstBreathedDepthM: nullable(num),
});

const sufficiency = oneOf("Ample", "Thin", "Short");
const term = object<GasBudgetTerm>({ kind: str, litresL: num, bar: nullable(num) });

const ccrGasPlan = object<CcrGasBudget>({
  oxygen: object<CcrOxygenBudget>({
    requiredL: num,
    requiredBar: nullable(num),
    availableL: nullable(num),
    sufficiency,
    metabolicLPerMin: num,
    breakdown: object<CcrOxygenBudget["breakdown"]>({ metabolicL: num, loopFillL: num }),
    terms: optional(list(term)),
  }),
  diluents: list(
    object<CcrDiluentBudget>({
      gasName: str,
      gasIndex: num,
      depthM: num,
      offboard: bool,
      requiredL: num,
      requiredBar: nullable(num),
      availableL: nullable(num),
      sufficiency,
      breakdown: object<CcrDiluentBudget["breakdown"]>({
        descentFillL: num,
        maskClearL: num,
        flushL: num,
        wingL: num,
        suitL: num,
        bufferL: num,
      }),
      terms: optional(list(term)),
    }),
  ),
  loopConfig: object<CcrGasBudget["loopConfig"]>({ maskClearCount: num, diluentFlushCount: num }),
  reserveMultiple: num,
});

const summary = object<PlanSummary>({
  maxDepthM: num,
  totalRuntimeMin: num,
  ttsMin: num,
  firstStopDepthM: nullable(num),
  cnsPercent: num,
  otu: num,
  gasConsumption: list(gasUse),
  levelGasLedger: list(waypoint),
  gasLedger: list(ledger),
  ccrGasPlan: optional(ccrGasPlan),
  unresolvable: optional(object<PlanUnresolvable>({ reason: str, detail: str, depthM: nullable(num) })),
});

const warning = object<PlanWarning>({
  severity: oneOf("Error", "Warning", "Info"),
  code: str,
  message: str,
  timeMin: nullable(num),
  scope: optional(
    object<WarningScope>({
      kind: oneOf("primary", "bailout", "lossOfDeco", "contingency", "overrun"),
      scenarioId: optional(nullable(str)),
      label: optional(nullable(str)),
    }),
  ),
});

const series = object<SeriesRecord>({
  legs: list(
    object<SeriesLeg>({
      index: num,
      surfaceIntervalMin: nullable(num),
      startOffsetMin: num,
      runtimeMin: num,
      maxDepthM: num,
      entryMaxInertBar: num,
      surfaceEquilibriumInertBar: num,
      entryCnsPercent: num,
      isPlannedDive: bool,
    }),
  ),
  longestSurfaceIntervalMin: nullable(num),
  seriesOtu: num,
});

const planResult = object<Omit<PlanResult, "hybridOutput" | "gfSolverOutput">>({
  steps: list(runtimeRow),
  summary,
  warnings: list(warning),
  series: optional(series),
});

/** Every problem of `value` against `field`, each as "path: what". */
function problems(value: unknown, field: Field, path: string): string[] {
  if (value === null) return field.nullable ? [] : [`${path}: null`];
  switch (field.kind) {
    case "number":
    case "string":
    case "boolean":
      if (typeof value !== field.kind) return [`${path}: ${typeof value}, expected ${field.kind}`];
      if (field.values && !field.values.includes(value as string)) return [`${path}: unknown value "${String(value)}"`];
      return [];
    case "list":
      if (!Array.isArray(value)) return [`${path}: expected a list`];
      return value.flatMap((item, index) => problems(item, field.item!, `${path}[${index}]`));
    case "object": {
      if (typeof value !== "object" || Array.isArray(value)) return [`${path}: expected an object`];
      const record = value as Record<string, unknown>;
      return Object.entries(field.shape!).flatMap(([key, inner]) =>
        key in record ? problems(record[key], inner, `${path}.${key}`) : inner.optional ? [] : [`${path}.${key}: missing`],
      );
    }
  }
}

describe("plan_dive answers", () => {
  const answers = capturedAnswers().filter((answer) => answer.command === "plan_dive");

  it("include an open-circuit plan, a rebreather plan and a series", () => {
    const results = answers.map((answer) => answer.data as PlanResult);
    expect(results.some((result) => result.summary.ccrGasPlan === undefined && result.series === undefined)).toBe(true);
    expect(results.some((result) => result.summary.ccrGasPlan !== undefined)).toBe(true);
    expect(results.some((result) => result.series !== undefined && result.series.legs.length > 1)).toBe(true);
  });

  it.each(answers.map((answer) => [answer.name, answer.data] as const))("%s reads as a PlanResult", (_name, data) => {
    expect(problems(data, planResult, "result")).toEqual([]);
  });

  it("finds a problem in a retyped or missing field", () => {
    const data = structuredClone(answers[0].data) as { steps: Record<string, unknown>[]; summary: Record<string, unknown> };
    data.steps[0].mode = "SCR";
    delete data.summary.ttsMin;
    expect(problems(data, planResult, "result")).toEqual(['result.steps[0].mode: unknown value "SCR"', "result.summary.ttsMin: missing"]);
  });
});
