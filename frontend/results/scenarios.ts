// The family of plans a scenario run answers (bailouts, lost deco gases, overruns with their own
// bailouts and lost-gas plans) as the picker lists them, and the one scenario the review focuses.
import { formatDepth, formatFixed, MISSING } from "../common-ui/format";
import type {
  BailoutScenario,
  CcrBailoutResult,
  LostGasScenario,
  PlanSummary,
  PlanWarning,
  RuntimeRow,
  ScenarioOutput,
} from "../planner/engine-types";
import type { WarningMarker } from "./profile-model";
import { LOOP } from "./plan-results";

export interface ScenarioChip {
  /** The scenario id, or "loop" for the main plan. */
  id: string;
  label: string;
  ttsMin: number | null;
  /** The engine's text when the scenario has no schedule. */
  unresolvableNote?: string;
  dashed: boolean;
  dashPattern: string;
  bailoutAtMin?: number;
  bailoutDepthM?: number;
  /** Overrun members only. */
  groupId?: string;
  groupLabel?: string;
}

export type FocusedScenarioKind = "bailout" | "lossOfDeco" | "overrun" | "overrunBailout" | "overrunLossOfDeco";

export interface FocusedScenario {
  id: string;
  label: string;
  kind: FocusedScenarioKind;
  output: ScenarioOutput;
  bailoutAtMin: number | null;
  bailoutDepthM: number | null;
  lostGasIndices: number[];
  loopAssumedToM: number | null;
}

/** Given to the scenarios in turn; the seventh starts over. */
export const scenarioDashPatterns = ["6 3", "2 3", "9 3 2 3", "1 4", "4 2 1 2", "8 4"] as const;
export const DEFAULT_DASH_PATTERN = "6 3";

const isFiniteNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const unresolvableOf = (summary: PlanSummary | null | undefined) => summary?.unresolvable ?? null;

/** A level bailout's id: "l", digits, ":" and its gases. */
const LEVEL_BAILOUT_ID = /^l\d+:/;
const LEVEL_PREFIX = /^From [^ ]+ m - /;

/** A bailout's label without its level prefix ("From 45 m - "), for level bailouts only. */
export function bailoutChipLabel(id: string, label: string): string {
  return LEVEL_BAILOUT_ID.test(id) ? label.replace(LEVEL_PREFIX, "") : label;
}

const overrunChipLabel = (label: string, rebreather: boolean) => `${rebreather ? "Loop" : "OC"} ${label}`;

function ttsFields(summary: PlanSummary | null | undefined): Pick<ScenarioChip, "ttsMin" | "unresolvableNote"> {
  const unresolvable = unresolvableOf(summary);
  if (unresolvable) return { ttsMin: null, unresolvableNote: unresolvable.detail };
  return { ttsMin: isFiniteNumber(summary?.ttsMin) ? summary.ttsMin : null };
}

const list = <T>(value: readonly T[] | null | undefined): readonly T[] => (Array.isArray(value) ? value : []);

/** The picker's chips: the loop (or planned) plan first, then every scenario in the run's order. */
export function scenarioChips(summary: PlanSummary | null, output: CcrBailoutResult | null, rebreather: boolean): ScenarioChip[] {
  const chips: ScenarioChip[] = [
    { id: LOOP, label: rebreather ? "Loop" : "Planned", ...ttsFields(summary), dashed: false, dashPattern: "" },
  ];
  if (!output) return chips;
  let order = 0;
  const dashed = () => ({ dashed: true, dashPattern: scenarioDashPatterns[order++ % scenarioDashPatterns.length] });
  const bailPoint = (scenario: BailoutScenario) => ({ bailoutAtMin: scenario.bailoutAtMin, bailoutDepthM: scenario.bailoutDepthM });
  for (const scenario of list(output.scenarios)) {
    chips.push({ id: scenario.id, label: bailoutChipLabel(scenario.id, scenario.label), ...ttsFields(scenario.output?.summary), ...dashed(), ...bailPoint(scenario) });
  }
  for (const scenario of list(output.lossOfDeco)) {
    chips.push({ id: scenario.id, label: scenario.label, ...ttsFields(scenario.output?.summary), ...dashed() });
  }
  for (const overrun of list(output.overruns)) {
    const group = { groupId: overrun.id, groupLabel: overrun.label };
    chips.push({ id: overrun.id, label: overrunChipLabel(overrun.label, rebreather), ...ttsFields(overrun.output?.summary), ...dashed(), ...group });
    for (const scenario of list(overrun.bailouts)) {
      chips.push({ id: scenario.id, label: `${overrun.label} - ${scenario.label}`, ...ttsFields(scenario.output?.summary), ...dashed(), ...bailPoint(scenario), ...group });
    }
    for (const scenario of list(overrun.lossOfDeco)) {
      chips.push({ id: scenario.id, label: `${overrun.label} - ${scenario.label}`, ...ttsFields(scenario.output?.summary), ...dashed(), ...group });
    }
  }
  return chips;
}

const numberOrNull = (value: unknown): number | null => (isFiniteNumber(value) || value === Infinity ? (value as number) : null);

function bailoutFocus(scenario: BailoutScenario, kind: FocusedScenarioKind, label: string): FocusedScenario {
  return {
    id: scenario.id,
    label,
    kind,
    output: scenario.output,
    bailoutAtMin: numberOrNull(scenario.bailoutAtMin),
    bailoutDepthM: numberOrNull(scenario.bailoutDepthM),
    lostGasIndices: [],
    loopAssumedToM: numberOrNull(scenario.loopAssumedToM),
  };
}

function lostGasFocus(scenario: LostGasScenario, kind: FocusedScenarioKind, label: string): FocusedScenario {
  return {
    id: scenario.id,
    label,
    kind,
    output: scenario.output,
    bailoutAtMin: null,
    bailoutDepthM: null,
    lostGasIndices: list(scenario.lostGasIndices).filter(isFiniteNumber),
    loopAssumedToM: null,
  };
}

/** The scenario a selected id names, or null for "loop", no run, or an id the run does not hold. */
export function focusScenario(id: string | null | undefined, output: CcrBailoutResult | null, rebreather: boolean): FocusedScenario | null {
  if (!output || !id || id === LOOP) return null;
  for (const scenario of list(output.scenarios)) if (scenario.id === id) return bailoutFocus(scenario, "bailout", scenario.label);
  for (const scenario of list(output.lossOfDeco)) if (scenario.id === id) return lostGasFocus(scenario, "lossOfDeco", scenario.label);
  for (const overrun of list(output.overruns)) {
    if (overrun.id === id) {
      return {
        id,
        label: overrunChipLabel(overrun.label, rebreather),
        kind: "overrun",
        output: overrun.output,
        bailoutAtMin: null,
        bailoutDepthM: null,
        lostGasIndices: [],
        loopAssumedToM: null,
      };
    }
    for (const scenario of list(overrun.bailouts)) {
      if (scenario.id === id) return bailoutFocus(scenario, "overrunBailout", `${overrun.label} - ${scenario.label}`);
    }
    for (const scenario of list(overrun.lossOfDeco)) {
      if (scenario.id === id) return lostGasFocus(scenario, "overrunLossOfDeco", `${overrun.label} - ${scenario.label}`);
    }
  }
  return null;
}

export interface ScenarioChipGroup {
  key: string;
  headerLabel: string | null;
  chips: ScenarioChip[];
}

/** "BAILOUT AT 80 M · 29 MIN IN". */
export const bailPointHeader = (depthM: number, atMin: number) => `BAILOUT AT ${formatFixed(depthM, 0)} M · ${formatFixed(atMin, 0)} MIN IN`;

/** The picker's sections: ungrouped first, then by bail point, then by overrun, each in order of first appearance. */
export function groupScenarioChips(chips: readonly ScenarioChip[]): ScenarioChipGroup[] {
  const ungrouped: ScenarioChipGroup = { key: "ungrouped", headerLabel: null, chips: [] };
  const bailPoints = new Map<string, ScenarioChipGroup>();
  const overruns = new Map<string, ScenarioChipGroup>();
  for (const chip of chips) {
    if (chip.groupId !== undefined) {
      const key = `grp:${chip.groupId}`;
      if (!overruns.has(key)) overruns.set(key, { key, headerLabel: chip.groupLabel ?? null, chips: [] });
      overruns.get(key)!.chips.push(chip);
    } else if (isFiniteNumber(chip.bailoutAtMin) && isFiniteNumber(chip.bailoutDepthM)) {
      const key = `${chip.bailoutAtMin}:${chip.bailoutDepthM}`;
      if (!bailPoints.has(key)) bailPoints.set(key, { key, headerLabel: bailPointHeader(chip.bailoutDepthM, chip.bailoutAtMin), chips: [] });
      bailPoints.get(key)!.chips.push(chip);
    } else {
      ungrouped.chips.push(chip);
    }
  }
  return [...(ungrouped.chips.length > 0 ? [ungrouped] : []), ...bailPoints.values(), ...overruns.values()];
}

/** The picker's flat order: the loop chip, then the groups' chips. */
export function pickerOrder(chips: readonly ScenarioChip[]): ScenarioChip[] {
  const loop = chips.filter((chip) => chip.id === LOOP);
  return [...loop, ...groupScenarioChips(chips.filter((chip) => chip.id !== LOOP)).flatMap((group) => group.chips)];
}

/** The closed picker's text for the selected id. */
export function scenarioSummaryText(chips: readonly ScenarioChip[], selectedId: string, primaryLabel: string, prefix: string): string {
  const chip = selectedId === LOOP ? undefined : chips.find((entry) => entry.id === selectedId);
  if (!chip) return primaryLabel;
  const lead = prefix !== "" && chip.groupId === undefined ? `${prefix} · ` : "";
  if (isFiniteNumber(chip.bailoutAtMin) && isFiniteNumber(chip.bailoutDepthM)) {
    return `${lead}${chip.label} · ${formatFixed(chip.bailoutDepthM, 0)} m @ ${formatFixed(chip.bailoutAtMin, 0)} min`;
  }
  return `${lead}${chip.label}`;
}

/** A row's right-hand figure: "{n} MIN", "NO PLAN" without a schedule, else "-". */
export function chipTtsText(chip: ScenarioChip): string {
  if (chip.unresolvableNote !== undefined) return "NO PLAN";
  return isFiniteNumber(chip.ttsMin) ? `${formatFixed(chip.ttsMin, 0)} MIN` : MISSING;
}

export const chipTitle = (chip: ScenarioChip) => (chip.unresolvableNote !== undefined ? `${chip.label} - ${chip.unresolvableNote}` : chip.label);

// ---- The rail over the review views ------------------------------------------------------------

/** The texts of the run's warnings that belong to the main plan, joined for the bar's note. */
export function mainPlanNote(output: CcrBailoutResult | null): string {
  const texts = list(output?.warnings)
    .filter((warning) => !warning.scope || warning.scope.kind === "primary")
    .map((warning) => warning.message);
  return texts.join(" · ");
}

export interface ScenarioIdentity {
  name: string;
  /** Empty for a solid swatch. */
  dashPattern: string;
  meta: string;
}

/** The identity line: what the views show now, and its bail point or lack of a schedule. */
export function scenarioIdentity(focused: FocusedScenario | null, chips: readonly ScenarioChip[], shownSummary: PlanSummary | null, rebreather: boolean): ScenarioIdentity {
  const name = focused ? bailoutChipLabel(focused.id, focused.label) : rebreather ? "Loop plan" : "Open circuit plan";
  const dashPattern = focused ? (chips.find((chip) => chip.id === focused.id)?.dashPattern ?? DEFAULT_DASH_PATTERN) : "";
  let meta = "";
  if (unresolvableOf(shownSummary)) meta = "NO SCHEDULE";
  else if (focused && isFiniteNumber(focused.bailoutAtMin) && isFiniteNumber(focused.bailoutDepthM)) meta = bailPointHeader(focused.bailoutDepthM, focused.bailoutAtMin);
  return { name, dashPattern, meta };
}

/** The note above the views while a scenario that assumes a working loop is focused; null otherwise. */
export function loopAssumedNote(focused: FocusedScenario | null): string | null {
  if (!focused || focused.loopAssumedToM === null || focused.loopAssumedToM === undefined) return null;
  const depth = (value: number | null) => (value === null ? MISSING : formatDepth(value, 1));
  const head = `This scenario assumes the loop keeps working until ${depth(focused.loopAssumedToM)}.`;
  const tail =
    focused.bailoutDepthM !== null ? ` No gas it carries is breathable at the ${depth(focused.bailoutDepthM)} bail point.` : " No gas it carries is breathable at the bail point.";
  return head + tail;
}

// ---- What a focused scenario draws ---------------------------------------------------------------

/** The scenario's isobaric counter-diffusion warnings as chart markers. */
export function scenarioWarningMarkers(warnings: readonly PlanWarning[] | null | undefined): WarningMarker[] {
  return list(warnings)
    .filter((warning) => warning.code === "isobaricCounterDiffusion" && isFiniteNumber(warning.timeMin) && warning.severity !== "Info")
    .map((warning) => ({ timeMin: warning.timeMin as number, label: warning.message, severity: warning.severity === "Error" ? "error" : "warning" }));
}

export interface AssumedSpan {
  fromMin: number;
  toMin: number;
  label: string;
}

/** From the bail time to the first open-circuit gas switch at or after it, when the loop is assumed. */
export function loopAssumedSpan(focused: FocusedScenario | null): AssumedSpan | null {
  if (!focused || focused.loopAssumedToM === null || !isFiniteNumber(focused.bailoutAtMin)) return null;
  const from = focused.bailoutAtMin;
  const rows: readonly RuntimeRow[] = list(focused.output?.steps);
  const switchRow = rows.find((row) => row.stepType === "GasSwitch" && row.mode !== "CC" && isFiniteNumber(row.timeMin) && row.timeMin >= from);
  return switchRow ? { fromMin: from, toMin: switchRow.timeMin, label: "Loop assumed" } : null;
}

export const NO_PROFILE_STEPS_TEXT = "This scenario has no profile steps to draw.";
export const noScheduleStepsText = (label: string) => `${label} has no step-by-step schedule to draw.`;
export const noFullProfileText = (label: string) => `${label} has no profile to draw.`;
