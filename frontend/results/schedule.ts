// The decompression schedule as a diver reads it: chart steps merged into phases, the three table
// presets, the cells of each row and the cells a plan warning concerns.
import { formatFixed, MISSING } from "../common-ui/format";
import type { GasDetail, GasWaypointRow } from "../planner/engine-types";
import type { ChartStep, ChartStepType, SwitchKind } from "./chart-step";
import type { HeldWarning } from "./plan-results";

export type SchedulePreset = "slate" | "basic" | "advanced";
export const SCHEDULE_PRESETS: readonly SchedulePreset[] = ["slate", "basic", "advanced"];
export const SCHEDULE_VIEW_KEY = "benthorix.scheduleView";
export const EMPTY_SCHEDULE_TEXT = "Run the dive plan to see the schedule.";

export interface SchedulePhase {
  type: ChartStepType;
  /** Metres, of the phase's last step. */
  depth: number;
  gas: string;
  /** Minutes: the previous phase's last step time, 0 for the first phase. */
  startTime: number;
  /** Minutes: the phase's last step time. */
  endTime: number;
  ppO2?: string;
  /** Metres; 0 when the step has none. */
  ceiling: number;
  mode: "CC" | "OC";
  switchKind?: SwitchKind;
  gasDetail?: GasDetail;
  cnsPercent?: number;
  otu?: number;
}

export type ScheduleColumnKey =
  | "phase" | "depth" | "duration" | "runtime" | "gas" | "ppo2" | "ppn2" | "pphe" | "fo2" | "fn2" | "fhe"
  | "density" | "end" | "ceiling" | "cns" | "otu" | "setpoint" | "waypoint";

export interface ScheduleColumn {
  key: ScheduleColumnKey;
  label: string;
  unit?: string;
}

const COLUMN: Record<ScheduleColumnKey, ScheduleColumn> = {
  phase: { key: "phase", label: "Phase" },
  depth: { key: "depth", label: "Depth", unit: "m" },
  duration: { key: "duration", label: "Time", unit: "min" },
  runtime: { key: "runtime", label: "Runtime", unit: "min" },
  gas: { key: "gas", label: "Gas" },
  ppo2: { key: "ppo2", label: "ppO₂", unit: "bar" },
  ppn2: { key: "ppn2", label: "ppN₂", unit: "bar" },
  pphe: { key: "pphe", label: "ppHe", unit: "bar" },
  fo2: { key: "fo2", label: "fO₂", unit: "%" },
  fn2: { key: "fn2", label: "fN₂", unit: "%" },
  fhe: { key: "fhe", label: "fHe", unit: "%" },
  density: { key: "density", label: "Density", unit: "g/L" },
  end: { key: "end", label: "END", unit: "m" },
  ceiling: { key: "ceiling", label: "Ceiling", unit: "m" },
  cns: { key: "cns", label: "CNS", unit: "%" },
  otu: { key: "otu", label: "OTU" },
  setpoint: { key: "setpoint", label: "Setpoint", unit: "bar" },
  waypoint: { key: "waypoint", label: "Waypoint / Turn", unit: "bar" },
};

const PRESET_COLUMNS: Record<"basic" | "advanced", readonly ScheduleColumnKey[]> = {
  basic: ["phase", "depth", "duration", "runtime", "gas", "ppo2"],
  advanced: ["depth", "phase", "duration", "runtime", "gas", "ppo2", "ppn2", "pphe", "fo2", "fn2", "fhe", "density", "end", "ceiling", "cns", "otu"],
};

/** Warning codes that flag cells, with the columns they flag. */
export const FLAGGING_CODES: Readonly<Record<string, readonly ScheduleColumnKey[]>> = {
  gasDensityAboveLimit: ["density"],
  gasDensityAboveAdvisory: ["density"],
  ppo2BottomExceeded: ["ppo2", "setpoint"],
  ppo2AbsoluteExceeded: ["ppo2", "setpoint"],
  gasSwitchPpo2Exceeded: ["ppo2", "setpoint"],
  cnsLimitExceeded: ["cns"],
  cnsAdvisoryExceeded: ["cns"],
  otuLimitExceeded: ["otu"],
  otuAdvisoryExceeded: ["otu"],
};

const SAME_DEPTH_M = 0.01;
const SHORT_LEVEL_MIN = 0.01;

const isTravel = (type: ChartStepType) => type === "ascent" || type === "descent";
const near = (a: number, b: number) => Math.abs(a - b) < SAME_DEPTH_M;
const stepType = (step: ChartStep): ChartStepType => step.type ?? "level";

function phaseOf(step: ChartStep, startTime: number): SchedulePhase {
  const phase: SchedulePhase = {
    type: stepType(step),
    depth: step.depth,
    gas: step.gas,
    startTime,
    endTime: step.time,
    ceiling: typeof step.ceiling === "number" ? step.ceiling : 0,
    mode: step.mode === "CC" ? "CC" : "OC",
  };
  if (step.ppO2 !== undefined) phase.ppO2 = step.ppO2;
  if (step.switchKind !== undefined) phase.switchKind = step.switchKind;
  if (step.gasDetail !== undefined) phase.gasDetail = step.gasDetail;
  if (step.cnsPercent !== undefined) phase.cnsPercent = step.cnsPercent;
  if (step.otu !== undefined) phase.otu = step.otu;
  return phase;
}

function continues(a: ChartStep, b: ChartStep): boolean {
  if (a.switchKind || b.switchKind) return false;
  const type = stepType(a);
  if (type !== stepType(b)) return false;
  if (isTravel(type)) return true;
  return near(a.depth, b.depth) && (type !== "stop" || (a.gas === b.gas && a.ppO2 === b.ppO2));
}

function samePlace(a: SchedulePhase, b: SchedulePhase): boolean {
  if (a.type !== b.type) return false;
  if (isTravel(a.type)) return true;
  return near(a.depth, b.depth) && (a.type !== "stop" || (a.gas === b.gas && a.ppO2 === b.ppO2));
}

function plainLevel(phase: SchedulePhase): SchedulePhase {
  const { switchKind: _switchKind, ...rest } = phase;
  return { ...rest, type: "level" };
}

/** The phases of a step list; `foldSwitches` (basic and slate) folds switches into their neighbours. */
export function mergeSchedulePhases(steps: readonly ChartStep[], foldSwitches: boolean): SchedulePhase[] {
  const phases: SchedulePhase[] = [];
  steps.forEach((step, index) => {
    if (index > 0 && continues(steps[index - 1], step)) {
      const current = phases[phases.length - 1];
      phases[phases.length - 1] = phaseOf(step, current.startTime);
    } else {
      phases.push(phaseOf(step, phases.length === 0 ? 0 : phases[phases.length - 1].endTime));
    }
  });
  if (!foldSwitches || phases.length === 0) return phases;

  const kept: SchedulePhase[] = [phases[0]];
  for (let index = 1; index < phases.length; index++) {
    const phase = phases[index];
    const folds = phase.switchKind !== undefined || phase.type === "setpointSwitch" || (phase.type === "level" && phase.endTime - phase.startTime < SHORT_LEVEL_MIN);
    if (!folds) {
      kept.push(phase);
      continue;
    }
    const next = phases[index + 1];
    if (next && (isTravel(next.type) || near(next.depth, phase.depth))) {
      phases[index + 1] = { ...next, startTime: Math.min(next.startTime, phase.startTime) };
      continue;
    }
    const last = kept[kept.length - 1];
    if (isTravel(last.type) || near(last.depth, phase.depth)) {
      kept[kept.length - 1] = { ...last, endTime: Math.max(last.endTime, phase.endTime) };
      continue;
    }
    kept.push(plainLevel(phase));
  }

  const merged: SchedulePhase[] = [];
  for (const raw of kept) {
    const phase = raw.type === "setpointSwitch" ? plainLevel(raw) : raw;
    const previous = merged[merged.length - 1];
    if (merged.length >= 2 && samePlace(previous, phase)) {
      merged[merged.length - 1] = {
        ...previous,
        endTime: phase.endTime,
        depth: phase.depth,
        gas: phase.gas,
        ceiling: phase.ceiling,
        ppO2: phase.ppO2 ?? previous.ppO2,
        mode: phase.mode ?? previous.mode,
        gasDetail: phase.gasDetail ?? previous.gasDetail,
        cnsPercent: phase.cnsPercent ?? previous.cnsPercent,
        otu: phase.otu ?? previous.otu,
      };
      for (const key of ["ppO2", "gasDetail", "cnsPercent", "otu"] as const) {
        if (merged[merged.length - 1][key] === undefined) delete merged[merged.length - 1][key];
      }
    } else {
      merged.push(phase);
    }
  }
  return merged;
}

/** Whole metres or minutes, rounded up once a ten-billionth is taken off. */
export function roundUpWhole(value: number): number {
  return Math.ceil(value - 1e-9) + 0;
}

const isShown = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const wholeUp = (value: unknown): string => (isShown(value) ? formatFixed(roundUpWhole(value), 0) : MISSING);

/** The gas of the deepest level step, else of the deepest step; "Air" without steps. */
export function bottomGasOf(steps: readonly ChartStep[]): string {
  const deepest = (list: readonly ChartStep[]) =>
    list.reduce<ChartStep | null>((best, step) => (best === null || step.depth > best.depth ? step : best), null);
  const level = deepest(steps.filter((step) => stepType(step) === "level"));
  return (level ?? deepest(steps))?.gas ?? "Air";
}

const PHASE_NAME: Record<string, string> = { descent: "Descent", level: "Level", stop: "Stop", ascent: "Ascent" };
const SWITCH_NAME: Record<SwitchKind, string> = { gas: "Gas switch", diluent: "Diluent switch", setpoint: "Setpoint switch" };

function phaseName(phase: SchedulePhase, index: number): string {
  if (index === 0) return "Surface";
  if (phase.switchKind) return SWITCH_NAME[phase.switchKind] ?? "Level";
  return PHASE_NAME[phase.type] ?? "Level";
}

/** The columns of a preset, filtered to `subset` when given, in the preset's order. */
export function scheduleColumns(
  preset: SchedulePreset,
  options: { steps?: readonly ChartStep[]; waypoints?: readonly GasWaypointRow[] | null; subset?: readonly string[] | null } = {},
): ScheduleColumn[] {
  let keys: ScheduleColumnKey[];
  if (preset === "slate") {
    const steps = options.steps ?? [];
    keys = ["depth", "duration", "runtime", "gas"];
    if (steps.some((step) => step.mode === "CC")) keys.push("setpoint");
    const hasCylinders = (options.waypoints ?? []).some((row) => row?.gasName !== null && row?.gasName !== undefined);
    if (hasCylinders && steps.some((step) => step.mode !== "CC")) keys.push("waypoint");
  } else {
    keys = [...PRESET_COLUMNS[preset]];
  }
  const subset = options.subset;
  if (subset) keys = keys.filter((key) => subset.includes(key));
  return keys.map((key) => COLUMN[key]);
}

export type FlagSeverity = "error" | "warning";

export interface CellFlag {
  severity: FlagSeverity;
  message: string;
}

/** Per phase, the cells warnings concern: timed, flagging, not "Info", main plan only. */
export function scheduleCellFlags(
  phases: readonly SchedulePhase[],
  warnings: readonly HeldWarning[] | null | undefined,
): Map<number, Partial<Record<ScheduleColumnKey, CellFlag>>> {
  const flags = new Map<number, Partial<Record<ScheduleColumnKey, CellFlag>>>();
  for (const warning of warnings ?? []) {
    const time = warning?.timeMin;
    const columns = warning?.code === undefined ? undefined : FLAGGING_CODES[warning.code];
    if (!isShown(time) || !columns || warning.severity === "Info") continue;
    if (warning.scope && warning.scope.kind !== "primary") continue;
    const severity: FlagSeverity = warning.severity === "Error" ? "error" : "warning";
    phases.forEach((phase, index) => {
      if (index === 0) return;
      const zeroLength = phase.endTime - phase.startTime === 0;
      // A finding at the moment one phase hands over to the next (a gas switch, the start of a
      // level) belongs to the phase that begins there: the earlier row shows the values before it.
      const lastPhase = index === phases.length - 1;
      const concerns = zeroLength
        ? Math.abs(time - phase.endTime) < 1e-6
        : phase.startTime - 1e-6 < time && (lastPhase ? time <= phase.endTime + 1e-6 : time <= phase.endTime - 1e-6);
      if (!concerns) return;
      const cells = flags.get(index) ?? {};
      for (const column of columns) {
        const held = cells[column];
        if (!held || (held.severity === "warning" && severity === "error")) cells[column] = { severity, message: warning.message };
      }
      flags.set(index, cells);
    });
  }
  return flags;
}

export interface ScheduleColours {
  /** The first row's faint tint. */
  surface?: string;
  stop?: string;
  level?: string;
  line?: string;
}

export interface WaypointCell {
  text: string;
  belowTurn: boolean;
}

export interface ScheduleRow {
  id: string;
  color?: string;
  /** The message of the row's ppO₂ flag, else its setpoint flag. */
  warning?: string;
  data: Partial<Record<ScheduleColumnKey, string>>;
  flags: Partial<Record<ScheduleColumnKey, CellFlag>>;
  /** The waypoint is below the turn pressure. */
  belowTurn?: boolean;
}

function waypointCell(row: GasWaypointRow | undefined): WaypointCell {
  if (!row) return { text: MISSING, belowTurn: false };
  const bar = (value: unknown) => (isShown(value) ? formatFixed(value, 0) : MISSING);
  return { text: `${bar(row.waypointRemainingBar)} / ${bar(row.minimumGasBar)}`, belowTurn: row.belowTurnPressure === true };
}

const fixed = (value: unknown, decimals: number) => (isShown(value) ? formatFixed(value, decimals) : MISSING);

/** The table rows of a step list in a preset. */
export function scheduleRows(
  steps: readonly ChartStep[],
  columns: readonly ScheduleColumn[],
  colours: ScheduleColours,
  preset: SchedulePreset,
  waypoints: readonly GasWaypointRow[] | null | undefined,
  warnings: readonly HeldWarning[] | null | undefined,
): ScheduleRow[] {
  const phases = mergeSchedulePhases(steps, preset !== "advanced");
  const flags = scheduleCellFlags(phases, warnings);
  const bottomGas = bottomGasOf(steps);
  const orderedWaypoints = [...(waypoints ?? [])].sort((a, b) => a.levelIndex - b.levelIndex);
  const keys = new Set(columns.map((column) => column.key));
  const rows: ScheduleRow[] = [];
  let pastBottom = false;
  let levelRow = 0;

  phases.forEach((phase, index) => {
    const isFirst = index === 0;
    const isSwitch = !isFirst && phase.switchKind !== undefined;
    const length = phase.endTime - phase.startTime;
    const duration = isFirst || isSwitch || !(Math.abs(length) > 0) ? MISSING : wholeUp(length);
    const shownGas = isSwitch || phase.type === "stop" || pastBottom ? phase.gas : bottomGas;
    const gas = `${phase.mode === "CC" ? "CC" : "OC"} ${shownGas}`;
    if (phase.type === "stop" || phase.type === "ascent" || isSwitch) pastBottom = true;
    const cellFlags = flags.get(index) ?? {};

    const data: Partial<Record<ScheduleColumnKey, string>> = {};
    let color: string | undefined;
    let belowTurn = false;
    if (preset === "slate") {
      if (isFirst || (phase.type !== "level" && phase.type !== "stop")) return;
      data.depth = wholeUp(phase.depth);
      data.runtime = wholeUp(phase.endTime);
      data.duration = duration;
      data.gas = gas;
      data.setpoint = phase.mode === "CC" && phase.ppO2 !== undefined ? phase.ppO2 : MISSING;
      if (phase.type === "level") {
        const cell = waypointCell(orderedWaypoints[levelRow++]);
        data.waypoint = cell.text;
        belowTurn = cell.belowTurn;
      } else {
        data.waypoint = MISSING;
      }
    } else {
      const detail = phase.gasDetail;
      data.phase = phaseName(phase, index);
      data.depth = isFirst ? "Surface" : wholeUp(phase.depth);
      data.runtime = isFirst ? "0" : wholeUp(phase.endTime);
      data.duration = duration;
      data.gas = gas;
      data.ppo2 = isFirst ? MISSING : (phase.ppO2 ?? MISSING);
      data.ceiling = isShown(phase.ceiling) && phase.ceiling > 0 ? wholeUp(phase.ceiling) : MISSING;
      data.ppn2 = fixed(detail?.ppN2Bar, 2);
      data.pphe = fixed(detail?.ppHeBar, 2);
      data.fo2 = fixed(detail?.fo2Percent, 0);
      data.fn2 = fixed(detail?.fn2Percent, 0);
      data.fhe = fixed(detail?.fhePercent, 0);
      data.density = fixed(detail?.densityGl, 2);
      data.end = fixed(detail?.endM, 0);
      data.cns = fixed(phase.cnsPercent, 0);
      data.otu = fixed(phase.otu, 0);
      if (isFirst) color = colours.surface;
      else if (!isSwitch) color = phase.type === "stop" ? colours.stop : phase.type === "level" ? colours.level : colours.line;
    }

    const shown: Partial<Record<ScheduleColumnKey, string>> = {};
    for (const key of keys) shown[key] = data[key] ?? MISSING;
    const shownFlags: Partial<Record<ScheduleColumnKey, CellFlag>> = {};
    for (const key of keys) if (cellFlags[key]) shownFlags[key] = cellFlags[key];
    const row: ScheduleRow = { id: `phase-${index}`, data: shown, flags: shownFlags };
    if (color) row.color = color;
    const warning = (cellFlags.ppo2 ?? cellFlags.setpoint)?.message;
    if (warning !== undefined && !isFirst) row.warning = warning;
    if (belowTurn) row.belowTurn = true;
    rows.push(row);
  });
  return rows;
}

/** The stored preset; anything but a known one reads "slate". */
export function readSchedulePreset(): SchedulePreset {
  try {
    const stored = window.localStorage.getItem(SCHEDULE_VIEW_KEY);
    return SCHEDULE_PRESETS.includes(stored as SchedulePreset) ? (stored as SchedulePreset) : "slate";
  } catch {
    return "slate";
  }
}

/** Stores the preset; a failed write is ignored. */
export function writeSchedulePreset(preset: SchedulePreset): void {
  try {
    window.localStorage.setItem(SCHEDULE_VIEW_KEY, preset);
  } catch {
    // The preset is a convenience; the table works without it.
  }
}
