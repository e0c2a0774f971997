// The plan as a plain, serialisable document for the PDF renderer: every text formatted, every table
// built, and the rebreather scenario book grouped into bail points, dividers and pages. The model is
// copied to a worker, so it holds only JSON values (no undefined, no functions, no NaN).
import { formatFixed, MISSING } from "../common-ui/format";
import type {
  BailoutScenario,
  CcrBailoutResult,
  CcrGasBudget,
  GasLedgerEntry,
  GasRole,
  GasUseRow,
  GfSolverOutput,
  HybridOutput,
  LoopContingencyScenario,
  LostGasScenario,
  OverrunScenario,
  PlanSummary,
  PlanWarning,
  RuntimeRow,
  ScenarioOutput,
  WarningScopeKind,
} from "../planner/engine-types";
import type { PlanGasMix } from "../planner/plan-model";
import { gasCylinders } from "../planner/plan-model";
import { toChartStep, type ChartStep } from "../results/chart-step";
import { gasMixLabel, parseGasLabel } from "../results/gas-colours";
import { mergeSchedulePhases, scheduleColumns, scheduleRows, type ScheduleColumnKey } from "../results/schedule";
import {
  britishGeneratedTime,
  gfSolverFigures,
  mixText,
  oxygenFailureGas,
  readinessLabel,
  reportGasName,
  reportMetaLine,
  reportPlanName,
  scenarioGasRequired,
  scenarioTts,
  teamPeople,
  type ReportInvitee,
  type ReportUser,
} from "./report-texts";

export type { ReportInvitee, ReportUser } from "./report-texts";

// ---- Data model --------------------------------------------------------------------------------

export type ReportAlign = "left" | "right";
export type ReportTone = "default" | "strong" | "muted" | "ok" | "warn" | "danger";
export type ReportRowKind = "surface" | "switch" | "stop";

export interface ReportColumn {
  label: string;
  unit?: string;
  align?: ReportAlign;
  flex?: number;
  wrap?: boolean;
}

export interface ReportCell {
  text: string;
  tone?: ReportTone;
  swatchHex?: string;
  pageRef?: string;
}

export interface ReportRow {
  kind?: ReportRowKind;
  cells: ReportCell[];
}

export interface ReportTable {
  columns: ReportColumn[];
  rows: ReportRow[];
}

export interface ReportWarning {
  severity: string;
  message: string;
  timeMin: number | null;
}

export interface ReportFigure {
  label: string;
  value: string;
  unit: string;
}

export interface ReportPage {
  id: string;
  name: string;
  eyebrow: string;
  title: string;
  context: string | null;
  figures: ReportFigure[];
  gas: ReportTable | null;
  schedule: ReportTable | null;
  warnings: ReportWarning[];
}

export interface ReportGroup {
  id: string;
  eyebrow: string;
  title: string;
  summary: string;
  findings: ReportWarning[];
  index: ReportTable;
  pages: ReportPage[];
}

export interface ReportPlanSection {
  title: string;
  intro: string;
  index: ReportTable;
  groups: ReportGroup[];
}

export interface ReportLabelValue {
  label: string;
  value: string;
}

export interface ReportSettingsGroup {
  title: string;
  rows: ReportLabelValue[];
}

export interface ReportProfilePoint {
  timeMin: number;
  depthM: number;
  gas: string;
}

export interface ReportProfile {
  points: ReportProfilePoint[];
  ceiling: { timeMin: number; depthM: number }[];
  maxDepthM: number;
  runtimeMin: number;
}

export interface ReportTissue {
  compartment: number;
  halfTimeMin: number;
  saturationPercent: number;
}

export interface PlanReportModel {
  planName: string;
  designation: string;
  metaLine: string;
  notes: string;
  generatedAt: string;
  planDate: string;
  algorithmLabel: string;
  figures: ReportFigure[];
  team: ReportTable | null;
  profile: ReportProfile | null;
  gasColors: Record<string, string>;
  levels: ReportTable | null;
  schedule: ReportTable | null;
  slate: ReportTable | null;
  bailout: ReportPlanSection | null;
  lossOfDeco: ReportPlanSection | null;
  overruns: ReportPlanSection | null;
  contingencies: ReportTable | null;
  gasPlan: ReportTable | null;
  consumption: ReportTable | null;
  ledger: { title: string; table: ReportTable }[] | null;
  ccrGasPlan: { table: ReportTable; reserveNote: string } | null;
  settingsGroups: ReportSettingsGroup[];
  hybrid: ReportLabelValue[] | null;
  gfSolver: ReportLabelValue[] | null;
  tissues: ReportTissue[] | null;
  tissueLimitLabel: string;
  warnings: ReportWarning[];
}

// ---- Inputs ------------------------------------------------------------------------------------

export interface ReportPlanMeta {
  name?: string | null;
  date?: string | null;
  time?: string | null;
  location?: string | null;
  notes?: string | null;
  invitees?: readonly ReportInvitee[] | null;
}

export interface ReportLevel {
  depthM: number;
  bottomTimeMin: number;
  label?: string | null;
}

/** What the document is built from: the plan store's state at export time and its derived texts. */
export interface PlanReportSnapshot {
  meta: ReportPlanMeta;
  levels: readonly ReportLevel[];
  mixes: readonly PlanGasMix[];
  /** The planner's algorithm word ("buhlmann", "thalmann", ...). */
  algorithm: string;
  /** The displayed chart steps. */
  steps: readonly ChartStep[];
  /** The engine's raw rows of the main plan. */
  rows: readonly RuntimeRow[];
  summary: PlanSummary | null;
  hybridOutput?: HybridOutput | null;
  gfSolverOutput?: GfSolverOutput | null;
  bailoutResult: CcrBailoutResult | null;
  planWarnings: readonly PlanWarning[];
  storeWarnings: readonly string[];
  designation: string;
  algorithmLabel: string;
  settingsGroups: readonly ReportSettingsGroup[];
  /** The export time; now when absent. */
  generatedAt?: Date;
}

export interface ReportTeamRow {
  name: string;
  role: string;
  ready: boolean;
  owner?: boolean;
  /** The time the member marked ready, as shown ("14:05"); null without one. */
  readyAt?: string | null;
}

// ---- Small texts -------------------------------------------------------------------------------

const isNum = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const text = (value: unknown): string => (typeof value === "string" ? value : "");
const whole = (value: unknown): string => (isNum(value) ? formatFixed(value, 0) : MISSING);
const wholeUp = (value: unknown): string => (isNum(value) ? formatFixed(Math.ceil(value - 1e-9), 0) : MISSING);
const wholeDown = (value: unknown): string => (isNum(value) ? formatFixed(Math.floor(value + 1e-9), 0) : MISSING);
const oneDecimal = (value: unknown): string => (isNum(value) ? formatFixed(value, 1) : MISSING);
/** {d}: whole metres and " m". */
const metres = (value: unknown): string => `${whole(value)} m`;
/** {t}: minutes, at most one decimal. */
function minutes(value: unknown): string {
  if (!isNum(value)) return MISSING;
  const rounded = Math.round(value * 10) / 10;
  return Number.isInteger(rounded) ? formatFixed(rounded, 0) : formatFixed(rounded, 1);
}
const capitalise = (value: string): string => value.charAt(0).toUpperCase() + value.slice(1);
const lowerFirst = (value: string): string => value.charAt(0).toLowerCase() + value.slice(1);
const count = (n: number, one: string, many: string): string => (n === 1 ? one : `${n} ${many}`);
const cell = (value: string, tone?: ReportTone, swatchHex?: string): ReportCell => {
  const made: ReportCell = { text: value };
  if (tone && tone !== "default") made.tone = tone;
  if (swatchHex) made.swatchHex = swatchHex;
  return made;
};
const column = (label: string, options: Omit<ReportColumn, "label"> = {}): ReportColumn => ({ label, ...options });
const resolvable = (output: ScenarioOutput | null | undefined): boolean => !!output?.summary && !output.summary.unresolvable;

// ---- Print colours -----------------------------------------------------------------------------

const PAPER: Record<string, string> = {
  "#4a9eca": "#226f9b",
  "#64c88c": "#1f7a52",
  "#d4b832": "#7a6410",
  "#e8954a": "#a4571b",
  "#e07878": "#b03b3b",
};
export const FALLBACK_PRINT_COLOUR = "#46586f";

/** A screen gas colour as it prints on paper: darker, less saturated; unknown colours fall back. */
export function printColour(screen: unknown): string {
  const lower = text(screen).trim().toLowerCase();
  if (PAPER[lower]) return PAPER[lower];
  if (!/^#[0-9a-f]{6}$/.test(lower)) return FALLBACK_PRINT_COLOUR;
  const channel = (i: number) => parseInt(lower.slice(1 + 2 * i, 3 + 2 * i), 16) / 255;
  const [r, g, b] = [channel(0), channel(1), channel(2)];
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  let l = (max + min) / 2;
  let s = 0;
  let h = 0;
  if (max !== min) {
    const d = max - min;
    s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (max === g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h /= 6;
  }
  l = Math.min(l, 0.42);
  s = Math.min(s, 0.72);
  const hue = (p: number, q: number, t: number) => {
    let x = t;
    if (x < 0) x += 1;
    if (x > 1) x -= 1;
    if (x < 1 / 6) return p + (q - p) * 6 * x;
    if (x < 1 / 2) return q;
    if (x < 2 / 3) return p + (q - p) * (2 / 3 - x) * 6;
    return p;
  };
  let out: number[];
  if (s === 0) out = [l, l, l];
  else {
    const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const p = 2 * l - q;
    out = [hue(p, q, h + 1 / 3), hue(p, q, h), hue(p, q, h - 1 / 3)];
  }
  return `#${out.map((v) => Math.round(v * 255).toString(16).padStart(2, "0")).join("")}`;
}

/** The mix-label → print-colour map; the first mix of a label wins. */
export function reportGasColors(mixes: readonly PlanGasMix[]): Record<string, string> {
  const colours: Record<string, string> = {};
  for (const mix of mixes) {
    if (!isNum(mix?.o2) || !isNum(mix?.he)) continue;
    const label = gasMixLabel(mix);
    if (!(label in colours)) colours[label] = printColour(mix.color);
  }
  return colours;
}

/** The plan mix with the same rounded O₂ and He. */
function mixByFractions(mixes: readonly PlanGasMix[], o2: unknown, he: unknown): PlanGasMix | undefined {
  if (!isNum(o2) || !isNum(he)) return undefined;
  return mixes.find((mix) => isNum(mix?.o2) && isNum(mix?.he) && Math.round(mix.o2) === Math.round(o2) && Math.round(mix.he) === Math.round(he));
}

function mixByLabel(mixes: readonly PlanGasMix[], label: string): PlanGasMix | undefined {
  const { o2, he } = parseGasLabel(label);
  return mixByFractions(mixes, o2, he);
}

function useColour(mixes: readonly PlanGasMix[], row: GasUseRow): string | undefined {
  const mix = mixByFractions(mixes, row.o2Percent, row.hePercent);
  return mix ? printColour(mix.color) : undefined;
}

/** The PDF rounds required litres up, the safe side. */
const litresUp = (litres: number): number => Math.ceil(litres - 1e-9);
const gasRequiredText = (mixes: readonly PlanGasMix[], rows: readonly GasUseRow[] | null | undefined): string => scenarioGasRequired(mixes, rows, litresUp);
const ttsText = (output: ScenarioOutput | null | undefined): string => scenarioTts(output?.summary);
const runtimeText = (output: ScenarioOutput | null | undefined): string =>
  resolvable(output) ? whole(output!.summary.totalRuntimeMin) : MISSING;
const totalGas = (output: ScenarioOutput): number =>
  (output.summary.gasConsumption ?? []).reduce((sum, row) => sum + (isNum(row?.volumeLiters) ? row.volumeLiters : 0), 0);

// ---- Cover -------------------------------------------------------------------------------------

/** Day, short month, year and 24-hour time, as the printed report writes them ("14 Sep 2026, 09:05"). */
export function britishDateTime(when: Date): string {
  // Not the platform's en-GB months: newer ones write "Sept", which the interface never shows.
  return Number.isFinite(when.getTime()) ? britishGeneratedTime(when) : MISSING;
}

function coverFigures(summary: PlanSummary | null): ReportFigure[] {
  if (!summary) return [];
  const firstStop = summary.firstStopDepthM;
  const stop: ReportFigure = isNum(firstStop) ? { label: "First Stop", value: oneDecimal(firstStop), unit: "m" } : { label: "First Stop", value: MISSING, unit: "" };
  const figure = (label: string, value: string, unit: string): ReportFigure =>
    summary.unresolvable || value === MISSING ? { label, value: MISSING, unit: "" } : { label, value, unit };
  return [
    figure("Max Depth", oneDecimal(summary.maxDepthM), "m"),
    figure("Runtime", whole(summary.totalRuntimeMin), "min"),
    figure("TTS", whole(summary.ttsMin), "min"),
    stop,
    figure("CNS", whole(summary.cnsPercent), "%"),
    figure("OTU", whole(summary.otu), ""),
  ];
}

/** The team table: readiness rows when given, else the user and invitees, else null. */
export function reportTeamTable(user: ReportUser | null | undefined, invitees: readonly ReportInvitee[] | null | undefined, teamRows: readonly ReportTeamRow[] | null | undefined): ReportTable | null {
  if (teamRows && teamRows.length > 0) {
    return {
      columns: [column("Name", { flex: 1.6 }), column("Role"), column("Readiness", { flex: 1.6 })],
      rows: teamRows.map((row) => ({
        cells: [cell(text(row.name) || MISSING), cell(text(row.role) || MISSING), cell(readinessLabel(row.ready, row.owner === true, row.readyAt), row.ready ? "ok" : "muted")],
      })),
    };
  }
  const rows: ReportRow[] = teamPeople(user, invitees).map((person) => ({ cells: person.map((value) => cell(value)) }));
  if (rows.length === 0) return null;
  return { columns: [column("Name", { flex: 1.4 }), column("Email", { flex: 1.8 }), column("Role")], rows };
}

function profileOf(steps: readonly ChartStep[]): ReportProfile | null {
  const usable = steps.filter((step) => isNum(step?.time) && isNum(step?.depth));
  if (usable.length === 0) return null;
  return {
    points: usable.map((step) => ({ timeMin: step.time, depthM: step.depth, gas: text(step.gas) })),
    ceiling: usable.filter((step) => isNum(step.ceiling) && step.ceiling > 0).map((step) => ({ timeMin: step.time, depthM: step.ceiling })),
    maxDepthM: usable.reduce((max, step) => Math.max(max, step.depth), 0),
    runtimeMin: usable[usable.length - 1].time,
  };
}

function levelsTable(levels: readonly ReportLevel[]): ReportTable | null {
  if (!levels || levels.length === 0) return null;
  return {
    columns: [column("Depth", { unit: "m", align: "right" }), column("Bottom Time", { unit: "min", align: "right" }), column("Label", { flex: 2.4 })],
    rows: levels.map((level) => {
      const label = text(level?.label).trim();
      return { cells: [cell(whole(level?.depthM)), cell(whole(level?.bottomTimeMin)), label ? cell(label) : cell(MISSING, "muted")] };
    }),
  };
}

// ---- Schedule tables ---------------------------------------------------------------------------

const SCHEDULE_KEYS: readonly ScheduleColumnKey[] = ["depth", "phase", "duration", "runtime", "gas", "ppo2", "density", "end", "ceiling", "cns", "otu"];
const SCHEDULE_COLUMNS: Record<string, ReportColumn> = {
  depth: column("Depth", { unit: "m", align: "right", flex: 0.9 }),
  phase: column("Phase", { align: "left", flex: 1.5 }),
  duration: column("Time", { unit: "min", align: "right", flex: 0.9 }),
  runtime: column("Runtime", { unit: "min", align: "right", flex: 1 }),
  gas: column("Gas", { align: "left", flex: 1.5 }),
  ppo2: column("ppO2", { unit: "bar", align: "right", flex: 0.9 }),
  density: column("Density", { unit: "g/L", align: "right", flex: 0.9 }),
  end: column("END", { unit: "m", align: "right", flex: 0.8 }),
  ceiling: column("Ceiling", { unit: "m", align: "right", flex: 0.9 }),
  cns: column("CNS", { unit: "%", align: "right", flex: 0.8 }),
  otu: column("OTU", { align: "right", flex: 0.8 }),
};

function gasCell(mixes: readonly PlanGasMix[], shown: string): ReportCell {
  const label = shown.replace(/^(CC|OC) /, "");
  const mix = mixByLabel(mixes, label);
  return cell(shown, undefined, mix ? printColour(mix.color) : undefined);
}

/** The full schedule: phases not folded, eleven columns, stop and switch rows marked. */
export function reportScheduleTable(steps: readonly ChartStep[], mixes: readonly PlanGasMix[]): ReportTable | null {
  if (!steps || steps.length === 0) return null;
  const phases = mergeSchedulePhases(steps, false);
  const columns = scheduleColumns("advanced", { subset: SCHEDULE_KEYS });
  const rows = scheduleRows(steps, columns, {}, "advanced", null, null);
  const keys = SCHEDULE_KEYS;
  return {
    columns: keys.map((key) => SCHEDULE_COLUMNS[key]),
    rows: rows.map((row, index) => {
      const phase = phases[index];
      const kind: ReportRowKind | undefined = index === 0 ? "surface" : phase?.switchKind !== undefined ? "switch" : phase?.type === "stop" ? "stop" : undefined;
      const cells = keys.map((key): ReportCell => {
        const value = row.data[key] ?? MISSING;
        if (key === "depth") return cell(value, kind === "stop" ? "strong" : undefined);
        if (key === "phase") return cell(value, kind === "switch" ? "strong" : "muted");
        if (key === "gas") return gasCell(mixes, value);
        if (key === "density") return cell(index === 0 ? MISSING : oneDecimal(phase?.gasDetail?.densityGl));
        return cell(value);
      });
      return kind ? { kind, cells } : { cells };
    }),
  };
}

/** The slate: folded phases, level and stop rows after the first; null without rows. */
export function reportSlateTable(steps: readonly ChartStep[]): ReportTable | null {
  if (!steps || steps.length === 0) return null;
  const phases = mergeSchedulePhases(steps, true);
  const kept = phases.filter((phase, index) => index > 0 && (phase.type === "level" || phase.type === "stop"));
  const columns = scheduleColumns("slate", { steps });
  const rows = scheduleRows(steps, columns, {}, "slate", null, null);
  if (rows.length === 0) return null;
  const LABEL: Partial<Record<ScheduleColumnKey, ReportColumn>> = {
    depth: column("Depth", { unit: "m", align: "right" }),
    duration: column("Time", { unit: "min", align: "right" }),
    runtime: column("Runtime", { unit: "min", align: "right" }),
    gas: column("Gas", { flex: 1.6 }),
    setpoint: column("Setpoint", { unit: "bar", align: "right" }),
  };
  const keys = columns.map((entry) => entry.key).filter((key) => LABEL[key]);
  return {
    columns: keys.map((key) => LABEL[key]!),
    rows: rows.map((row, index) => {
      const stop = kept[index]?.type === "stop";
      return { cells: keys.map((key) => cell(row.data[key] ?? MISSING, key === "depth" && stop ? "strong" : undefined)) };
    }),
  };
}

// ---- Bail points -------------------------------------------------------------------------------

export interface BailPlan {
  scenario: BailoutScenario;
  /** False for the reference-only plan of a bail point where nothing is breathable. */
  real: boolean;
  /** The group's gas indices the plan lacks, ascending. */
  lostIndices: number[];
  lostNames: string;
}

export interface BailPoint {
  depthM: number;
  timeMin: number;
  plans: BailPlan[];
  findings: ReportWarning[];
}

const ALL_ID = /(^|[:/])all$/;
export const isAllPlanId = (id: unknown): boolean => ALL_ID.test(text(id));

function gasName(mixes: readonly PlanGasMix[], index: number): string {
  const mix = mixes[index];
  if (!mix) return `Gas ${index + 1}`;
  return text(mix.name).trim() || mixText(mix.o2, mix.he);
}

function switchDepthOf(mix: PlanGasMix | undefined): number {
  if (!mix) return 0;
  const depth = mix.switchDepth ?? mix.limitsOc?.switchDepthM;
  return isNum(depth) ? depth : 0;
}

function usesGas(output: ScenarioOutput, index: number): boolean {
  return (output.summary.gasConsumption ?? []).some(
    (row) => isNum(row?.volumeLiters) && row.volumeLiters > 0 && (row.gasIndex === index || (row.gasIndices ?? []).includes(index)),
  );
}

/** The bail points of a list of bailout scenarios, deepest first, then earliest. */
export function bailoutPoints(scenarios: readonly BailoutScenario[] | null | undefined, mixes: readonly PlanGasMix[]): BailPoint[] {
  const groups: { depthM: number; timeMin: number; members: BailoutScenario[] }[] = [];
  for (const scenario of scenarios ?? []) {
    if (!scenario || !resolvable(scenario.output) || !isNum(scenario.bailoutDepthM) || !isNum(scenario.bailoutAtMin)) continue;
    let group = groups.find((entry) => entry.depthM === scenario.bailoutDepthM && entry.timeMin === scenario.bailoutAtMin);
    if (!group) {
      group = { depthM: scenario.bailoutDepthM, timeMin: scenario.bailoutAtMin, members: [] };
      groups.push(group);
    }
    group.members.push(scenario);
  }

  const points = groups.map((group): BailPoint => {
    const d = metres(group.depthM);
    const all = group.members.find((scenario) => isAllPlanId(scenario.id));
    const others = group.members.filter((scenario) => scenario !== all);
    const groupIndices = [...new Set((all ? all.gasIndices : group.members.flatMap((scenario) => scenario.gasIndices ?? [])) ?? [])].sort((a, b) => a - b);
    const namesOf = (indices: number[]) => indices.map((index) => gasName(mixes, index)).join(" and ");

    if (all && isNum(all.loopAssumedToM)) {
      const findings: ReportWarning[] = [
        {
          severity: "Error",
          message: `No bailout from ${d}. Nothing you carry is breathable at ${d}: the first bailout gas becomes breathable at ${metres(all.loopAssumedToM)}. A loop failure here needs a bailout gas that can be breathed at ${d}.`,
          timeMin: group.timeMin,
        },
      ];
      if (others.length > 0) {
        findings.push({ severity: "Info", message: `Plans for a lost cylinder are left out here: without a gas breathable at ${d}, none of them is a bailout either.`, timeMin: group.timeMin });
      }
      return { depthM: group.depthM, timeMin: group.timeMin, plans: [{ scenario: all, real: false, lostIndices: [], lostNames: "" }], findings };
    }

    const findings: ReportWarning[] = [];
    const candidates: { scenario: BailoutScenario; lost: number }[] = [];
    for (const scenario of others) {
      const own = new Set(scenario.gasIndices ?? []);
      if (all && own.size !== new Set(all.gasIndices ?? []).size - 1) continue;
      const lacking = groupIndices.filter((index) => !own.has(index));
      if (lacking.length !== 1) continue;
      const lost = lacking[0];
      if (all && mixes[lost] !== undefined && !usesGas(all.output, lost)) continue;
      candidates.push({ scenario, lost });
    }
    candidates.sort(
      (a, b) =>
        switchDepthOf(mixes[b.lost]) - switchDepthOf(mixes[a.lost]) ||
        (a.scenario.output.summary.ttsMin ?? 0) - (b.scenario.output.summary.ttsMin ?? 0) ||
        totalGas(a.scenario.output) - totalGas(b.scenario.output),
    );
    const plans: BailPlan[] = all ? [{ scenario: all, real: true, lostIndices: [], lostNames: "" }] : [];
    for (const { scenario, lost } of candidates) {
      const lostNames = namesOf([lost]);
      if (isNum(scenario.loopAssumedToM)) {
        findings.push({
          severity: "Error",
          message: `Losing ${lostNames} leaves no bailout from ${d}: nothing else you carry is breathable deeper than ${metres(scenario.loopAssumedToM)}.`,
          timeMin: group.timeMin,
        });
      } else {
        plans.push({ scenario, real: true, lostIndices: [lost], lostNames });
      }
    }
    return { depthM: group.depthM, timeMin: group.timeMin, plans, findings };
  });
  return points.sort((a, b) => b.depthM - a.depthM || a.timeMin - b.timeMin);
}

/** Unresolvable scenarios that would have been the "all" or a single-lost-gas plan of their point. */
function leftOutBailouts(scenarios: readonly BailoutScenario[]): number {
  return scenarios.filter((scenario) => {
    if (!scenario || resolvable(scenario.output)) return false;
    if (isAllPlanId(scenario.id)) return true;
    const peers = scenarios.filter((other) => other && other.bailoutDepthM === scenario.bailoutDepthM && other.bailoutAtMin === scenario.bailoutAtMin);
    const widest = peers.reduce((max, other) => Math.max(max, (other.gasIndices ?? []).length), 0);
    return (scenario.gasIndices ?? []).length === widest - 1;
  }).length;
}

const leftOutSentence = (k: number, one: string, many: string): string =>
  k > 0 ? ` ${count(k, one, many)} could not be computed and ${k === 1 ? "is" : "are"} left out.` : "";

// ---- Scenario pages ----------------------------------------------------------------------------

const SEVERITY_ORDER: Record<string, number> = { Error: 0, Warning: 1, Info: 2 };

function stripScope(message: string, kind: WarningScopeKind | undefined, label: string): string {
  let prefix: string | null = null;
  if (kind === "bailout") {
    const start = `OC bailout plan (${label}, from `;
    if (message.startsWith(start)) {
      const end = message.indexOf(") - ", start.length);
      if (end >= 0) prefix = message.slice(0, end + 4);
    }
  } else if (kind === "lossOfDeco") prefix = `Loss of deco plan (${label}) - `;
  else if (kind === "contingency") prefix = `O₂ failure plan (${label}) - `;
  else if (kind === "overrun") prefix = `${label} - `;
  if (prefix !== null && message.startsWith(prefix)) return capitalise(message.slice(prefix.length));
  return message;
}

/** A scenario's warnings, errors first, without their scope's prefix. */
export function pageWarnings(warnings: readonly PlanWarning[] | null | undefined, fallbackLabel: string): ReportWarning[] {
  return [...(warnings ?? [])]
    .filter((warning) => warning && typeof warning.message === "string")
    .map((warning, order) => ({ warning, order }))
    .sort((a, b) => (SEVERITY_ORDER[a.warning.severity] ?? 3) - (SEVERITY_ORDER[b.warning.severity] ?? 3) || a.order - b.order)
    .map(({ warning }) => ({
      severity: warning.severity,
      message: stripScope(warning.message, warning.scope?.kind, text(warning.scope?.label) || fallbackLabel),
      timeMin: isNum(warning.timeMin) ? warning.timeMin : null,
    }));
}

const ROLE_TEXT: Record<GasRole, string> = {
  openCircuit: "Breathed",
  loopDiluent: "Loop diluent",
  loopOxygen: "Loop oxygen",
  loopDiluentAndBailout: "Diluent + bailout",
  bailout: "Bailout sizing",
  airBreak: "Air breaks",
};

function pageGasTable(mixes: readonly PlanGasMix[], rows: readonly GasUseRow[] | null | undefined, withUse: boolean): ReportTable | null {
  const used = (rows ?? []).filter(Boolean);
  if (used.length === 0) return null;
  const columns = [column("Gas", { flex: 2 })];
  if (withUse) columns.push(column("Use", { flex: 1.6 }));
  columns.push(column("Required", { unit: "L", align: "right" }));
  return {
    columns,
    rows: used.map((row) => {
      const cells = [cell(reportGasName(mixes, row.o2Percent, row.hePercent), undefined, useColour(mixes, row))];
      if (withUse) cells.push(ROLE_TEXT[row.role] ? cell(ROLE_TEXT[row.role]) : cell(MISSING, "muted"));
      cells.push(cell(wholeUp(row.volumeLiters)));
      return { cells };
    }),
  };
}

const pageSchedule = (output: ScenarioOutput): ReportTable | null => reportSlateTable((output.steps ?? []).filter(Boolean).map(toChartStep));

function indexTable(second: string, rows: ReportRow[]): ReportTable {
  return {
    columns: [
      column("Plan", { flex: 2.2, wrap: true }),
      column(second, { flex: 0.9 }),
      column("TTS", { unit: "min", align: "right", flex: 0.5 }),
      column("Gas Required", { flex: 2.6, wrap: true }),
      column("Page", { align: "right", flex: 0.5 }),
    ],
    rows,
  };
}

function indexRow(mixes: readonly PlanGasMix[], name: string, when: string, output: ScenarioOutput | null, ref: string): ReportRow {
  return {
    cells: [cell(name, "strong"), cell(when), cell(output ? ttsText(output) : MISSING), cell(output ? gasRequiredText(mixes, output.summary?.gasConsumption) : MISSING), { text: "", pageRef: ref }],
  };
}

/** The route of a bailout plan: "{gas} from {d}" per change of gas, joined by ", then ". */
export function bailoutRoute(scenario: BailoutScenario, mixes: readonly PlanGasMix[]): string {
  const entries: { gas: string; depthM: number }[] = [];
  for (const row of scenario.output?.steps ?? []) {
    if (!row || row.mode !== "OC" || !isNum(row.timeMin) || row.timeMin < scenario.bailoutAtMin) continue;
    const mix = row.gasDetail ? mixByFractions(mixes, row.gasDetail.fo2Percent, row.gasDetail.fhePercent) : mixByLabel(mixes, text(row.gas));
    const name = text(mix?.name).trim() || text(row.gas);
    if (entries.length > 0 && entries[entries.length - 1].gas === name) continue;
    entries.push({ gas: name, depthM: entries.length === 0 ? (isNum(scenario.loopAssumedToM) ? scenario.loopAssumedToM : scenario.bailoutDepthM) : row.depthM });
  }
  if (entries.length === 0) return "open circuit";
  return entries.map((entry) => `${entry.gas} from ${metres(entry.depthM)}`).join(", then ");
}

function bailoutPage(point: BailPoint, plan: BailPlan, q: number, total: number, mixes: readonly PlanGasMix[]): ReportPage {
  const d = metres(point.depthM);
  const t = minutes(point.timeMin);
  const scenario = plan.scenario;
  const route = bailoutRoute(scenario, mixes);
  const opening = `The loop fails at the end of the ${d} level, ${t} min into the dive.`;
  let name: string;
  let title: string;
  let context: string;
  if (!plan.real) {
    const held = metres(scenario.loopAssumedToM);
    name = `Loop fails at ${d}: reference only`;
    title = `Not a bailout: loop held to ${held}`;
    context = `${opening} Nothing you carry is breathable at ${d}, so this is not a bailout. It assumes the failed loop keeps working on the ascent to ${held}, then ${route}. Use it only to size the open-circuit gas from there.`;
  } else if (plan.lostNames) {
    name = title = `Bail at ${d}, ${plan.lostNames} lost`;
    context = `${opening} Bail to open circuit at ${d} with ${plan.lostNames} lost or unusable: ${route}.`;
  } else {
    name = title = `Bail at ${d}`;
    context = `${opening} Bail to open circuit at ${d}: ${route}.`;
  }
  return {
    id: `bailout:${scenario.id}`,
    name,
    eyebrow: `Loop fails at ${d} · plan ${q} of ${total}`,
    title,
    context,
    figures: [
      plan.real ? { label: "Bail depth", value: whole(point.depthM), unit: "m" } : { label: "Loop held to", value: whole(scenario.loopAssumedToM), unit: "m" },
      { label: "Loop fails at", value: minutes(point.timeMin), unit: "min" },
      ...runtimeFigures(scenario.output),
    ],
    gas: pageGasTable(mixes, scenario.output.summary?.gasConsumption, false),
    schedule: pageSchedule(scenario.output),
    warnings: pageWarnings(scenario.output.warnings, scenario.label),
  };
}

function runtimeFigures(output: ScenarioOutput): ReportFigure[] {
  const figure = (label: string, value: string): ReportFigure => (value === MISSING ? { label, value, unit: "" } : { label, value, unit: "min" });
  return [figure("Runtime", runtimeText(output)), figure("TTS", ttsText(output))];
}

function bailoutGroups(points: readonly BailPoint[], mixes: readonly PlanGasMix[]): ReportGroup[] {
  return points.map((point, position) => {
    const d = metres(point.depthM);
    const t = minutes(point.timeMin);
    const real = point.plans.filter((plan) => plan.real).length;
    const summary =
      `The loop fails at the end of the ${d} level, ${t} min into the dive.` +
      (real === 0
        ? " There is no bailout from here; see below."
        : ` ${count(real, "One bailout plan", "bailout plans")}: on every bailout cylinder first, then each lost cylinder you can still bail without, the deepest-reaching gas first.`);
    const pages = point.plans.map((plan, q) => bailoutPage(point, plan, q + 1, point.plans.length, mixes));
    return {
      id: `bailout-group:${whole(point.depthM)}@${minutes(point.timeMin)}`,
      eyebrow: `Bail point ${position + 1} of ${points.length}`,
      title: `Loop fails at ${d}`,
      summary,
      findings: point.findings,
      index: indexTable(
        "When",
        pages.map((page) => indexRow(mixes, page.name, `${d}, ${t} min`, point.plans.find((plan) => `bailout:${plan.scenario.id}` === page.id)!.scenario.output, page.id)),
      ),
      pages,
    };
  });
}

const BAILOUT_INTRO =
  "What to do if the loop fails, from the end of each level, deepest first. A bailout here means leaving the loop at that depth on open circuit; plans that only work if the failed loop keeps going are not printed as bailouts. Each bail point opens with what it cannot cover, then its plans: every bailout cylinder first, then each lost cylinder. Each plan is printed in full on its own page, with its own warnings.";

function bailoutSection(result: CcrBailoutResult | null, mixes: readonly PlanGasMix[]): ReportPlanSection | null {
  const points = bailoutPoints(result?.scenarios, mixes);
  if (points.length === 0) return null;
  const groups = bailoutGroups(points, mixes);
  return {
    title: "Bailout Plans",
    intro: BAILOUT_INTRO + leftOutSentence(leftOutBailouts(result?.scenarios ?? []), "One scenario", "scenarios"),
    index: { ...groups[0].index, rows: groups.flatMap((group) => group.index.rows) },
    groups,
  };
}

function byEfficiency<T extends { output: ScenarioOutput }>(list: readonly T[]): T[] {
  return list
    .filter((entry) => entry && resolvable(entry.output))
    .sort((a, b) => (a.output.summary.ttsMin ?? 0) - (b.output.summary.ttsMin ?? 0) || totalGas(a.output) - totalGas(b.output));
}

function lossPage(scenario: LostGasScenario, q: number, total: number, mixes: readonly PlanGasMix[]): ReportPage {
  return {
    id: `loss:${scenario.id}`,
    name: scenario.label,
    eyebrow: `Loss of deco gas · plan ${q} of ${total}`,
    title: scenario.label,
    context: "The named cylinders are unavailable for the whole dive.",
    figures: runtimeFigures(scenario.output),
    gas: pageGasTable(mixes, scenario.output.summary?.gasConsumption, false),
    schedule: pageSchedule(scenario.output),
    warnings: pageWarnings(scenario.output.warnings, scenario.label),
  };
}

function lossSection(result: CcrBailoutResult | null, mixes: readonly PlanGasMix[]): ReportPlanSection | null {
  const all = result?.lossOfDeco ?? [];
  const plans = byEfficiency(all);
  if (plans.length === 0) return null;
  const pages = plans.map((scenario, q) => lossPage(scenario, q + 1, plans.length, mixes));
  const index = indexTable("Lost for", plans.map((scenario, q) => indexRow(mixes, scenario.label, "Whole dive", scenario.output, pages[q].id)));
  const leftOut = all.filter((scenario) => scenario && !resolvable(scenario.output)).length;
  return {
    title: "Loss of Deco Gas",
    intro:
      "Each plan re-plans the whole dive with the named cylinders unavailable for all of it, the conservative reading of a lost gas. Most efficient first (shortest time to surface, then least gas). Each plan is printed in full on its own page, with its own warnings." +
      leftOutSentence(leftOut, "One scenario", "scenarios"),
    index,
    groups: [{ id: "loss-group", eyebrow: "Loss of deco gas", title: "Loss of deco gas", summary: `${count(plans.length, "One plan", "plans")}, most efficient first.`, findings: [], index, pages }],
  };
}

function overrunSection(result: CcrBailoutResult | null, mixes: readonly PlanGasMix[]): ReportPlanSection | null {
  const all = result?.overruns ?? [];
  const overruns = all
    .filter((overrun) => overrun && resolvable(overrun.output))
    .sort(
      (a, b) =>
        (b.extraDepthM ?? 0) - (a.extraDepthM ?? 0) ||
        (a.output.summary.ttsMin ?? 0) - (b.output.summary.ttsMin ?? 0) ||
        totalGas(a.output) - totalGas(b.output),
    );
  if (overruns.length === 0) return null;
  const groups = overruns.map((overrun, position) => overrunGroup(overrun, position + 1, overruns.length, mixes));
  const leftOut = all.filter((overrun) => overrun && !resolvable(overrun.output)).length;
  return {
    title: "Contingency Plans",
    intro:
      "The dive re-planned with the bottom stayed longer and deeper than planned, deepest overrun first. These are the figures that size team cylinders. Each overrun has its own divider, its own plan and its own bailouts, each printed in full with its own warnings." +
      leftOutSentence(leftOut, "One overrun", "overruns"),
    index: indexTable(
      "Overrun",
      overruns.map((overrun, q) => indexRow(mixes, `Overrun ${overrun.label}`, `+${minutes(overrun.extraTimeMin)} min, +${whole(overrun.extraDepthM)} m`, overrun.output, groups[q].id)),
    ),
    groups,
  };
}

function overrunGroup(overrun: OverrunScenario, p: number, total: number, mixes: readonly PlanGasMix[]): ReportGroup {
  const name = `Overrun ${overrun.label}`;
  const t = minutes(overrun.extraTimeMin);
  const x = whole(overrun.extraDepthM);
  const after = `After the ${name.toLowerCase()}. `;
  const overrunPage: ReportPage = {
    id: `overrun:${overrun.id}`,
    name,
    eyebrow: `Contingency ${p} of ${total} · the overrun plan`,
    title: name,
    context: `The dive re-planned with the bottom ${t} min longer and ${x} m deeper than planned, staying on the loop.`,
    figures: [{ label: "Extra time", value: `+${t}`, unit: "min" }, { label: "Extra depth", value: `+${x}`, unit: "m" }, ...runtimeFigures(overrun.output)],
    gas: pageGasTable(mixes, overrun.output.summary?.gasConsumption, true),
    schedule: pageSchedule(overrun.output),
    warnings: pageWarnings(overrun.output.warnings, overrun.label),
  };
  const points = bailoutPoints(overrun.bailouts, mixes);
  const bailPlans = points.flatMap((point) => point.plans.map((plan) => ({ point, plan })));
  const bailPages = bailPlans.map(({ point, plan }, q) => {
    const page = bailoutPage(point, plan, q + 1, bailPlans.length, mixes);
    return { ...page, eyebrow: `${name} · bailout ${q + 1} of ${bailPlans.length}`, name: `${name}, then ${lowerFirst(page.title)}`, context: after + (page.context ?? "") };
  });
  const losses = byEfficiency(overrun.lossOfDeco ?? []);
  const lossPages = losses.map((scenario, q) => {
    const page = lossPage(scenario, q + 1, losses.length, mixes);
    return { ...page, eyebrow: `${name} · loss of deco gas ${q + 1} of ${losses.length}`, name: `${name}, then ${scenario.label.toLowerCase()}`, context: after + (page.context ?? "") };
  });
  const then = bailPages.length > 0 ? "what to do if the loop fails, deepest bail point first" : lossPages.length > 0 ? "its loss-of-deco plans, most efficient first" : "nothing else";
  const seen = new Set<string>();
  const findings = points
    .flatMap((point) => point.findings)
    .filter((finding) => finding.severity !== "Info")
    .sort((a, b) => (SEVERITY_ORDER[a.severity] ?? 3) - (SEVERITY_ORDER[b.severity] ?? 3))
    .filter((finding) => (seen.has(finding.message) ? false : (seen.add(finding.message), true)));
  const rows: ReportRow[] = [indexRow(mixes, "The overrun plan", "On the loop", overrun.output, overrunPage.id)];
  bailPlans.forEach(({ point, plan }, q) => rows.push(indexRow(mixes, bailPages[q].name, `${metres(point.depthM)}, ${minutes(point.timeMin)} min`, plan.scenario.output, bailPages[q].id)));
  losses.forEach((scenario, q) => rows.push(indexRow(mixes, lossPages[q].name, "Whole dive", scenario.output, lossPages[q].id)));
  return {
    id: `overrun-group:${overrun.id}`,
    eyebrow: `Contingency ${p} of ${total}`,
    title: name,
    summary: `The bottom ${t} min longer and ${x} m deeper than planned. The overrun plan first, then ${then}.`,
    findings,
    index: indexTable("When", rows),
    pages: [overrunPage, ...bailPages, ...lossPages],
  };
}

// ---- Contingencies and gas tables --------------------------------------------------------------

function contingencyTable(result: CcrBailoutResult | null, mixes: readonly PlanGasMix[]): ReportTable | null {
  const list = (result?.contingencies ?? []).filter((entry): entry is LoopContingencyScenario => !!entry && resolvable(entry.output));
  if (list.length === 0) return null;
  return {
    columns: [
      column("Scenario", { flex: 2.4 }),
      column("Failure Point", { flex: 1.2 }),
      column("TTS", { unit: "min", align: "right", flex: 0.6 }),
      column("Gas Required", { flex: 2.6, wrap: true }),
    ],
    rows: list.map((entry) => {
      const tags = [entry.id === result?.worstDecoScenarioId ? "worst deco" : "", entry.id === result?.worstGasScenarioId ? "worst gas" : ""].filter(Boolean);
      const figures = entry.detail?.gasFigures ?? [];
      const verdicts = figures.map((figure) => figure?.verdict);
      const tone: ReportTone | undefined = verdicts.includes("Short") ? "danger" : verdicts.includes("IntoReserve") ? "warn" : undefined;
      const gas = oxygenFailureGas(figures, mixes, entry.output.summary.gasConsumption, litresUp);
      return {
        cells: [
          cell(tags.length > 0 ? `${entry.label} · ${tags.join(" · ")}` : entry.label, tags.length > 0 ? "strong" : undefined),
          cell(`${minutes(entry.atMin)} min @ ${oneDecimal(entry.atDepthM)} m`),
          cell(ttsText(entry.output)),
          cell(gas, tone),
        ],
      };
    }),
  };
}


function cylinderText(mix: PlanGasMix): string {
  const set = gasCylinders(mix);
  if (!isNum(set.sizeL)) return MISSING;
  return `${set.count > 1 ? `${set.count} × ` : ""}${formatFixed(set.sizeL, Number.isInteger(set.sizeL) ? 0 : 1)} L`;
}

function gasPlanTable(mixes: readonly PlanGasMix[]): ReportTable | null {
  const list = mixes.filter((mix) => mix && isNum(mix.o2));
  if (list.length === 0) return null;
  const ppo2 = (value: unknown) => (isNum(value) ? formatFixed(value, 2) : MISSING);
  return {
    columns: [
      column("Name", { flex: 1.6 }),
      column("O2", { unit: "%", align: "right", flex: 0.7 }),
      column("He", { unit: "%", align: "right", flex: 0.7 }),
      column("Use", { flex: 1.2 }),
      column("Switch", { unit: "m", align: "right", flex: 0.9 }),
      column("Cylinders", { flex: 1.4 }),
      column("Fill", { unit: "bar", align: "right", flex: 0.8 }),
      column("OC ppO2", { unit: "bar", align: "right", flex: 1 }),
      column("CCR ppO2", { unit: "bar", align: "right", flex: 1 }),
    ],
    rows: list.map((mix) => {
      const use = text(mix.useType).trim();
      const switchDepth = mix.switchDepth ?? mix.limitsOc?.switchDepthM;
      return {
        cells: [
          cell(text(mix.name).trim() || mixText(mix.o2, mix.he), undefined, printColour(mix.color)),
          cell(whole(mix.o2)),
          cell(whole(isNum(mix.he) ? mix.he : 0)),
          use ? cell(use) : cell(MISSING, "muted"),
          cell(whole(switchDepth)),
          cell(cylinderText(mix)),
          cell(whole(gasCylinders(mix).workingPressureBar)),
          cell(ppo2(mix.limitsOc?.maxPpO2Bar ?? mix.maxPpO2)),
          cell(ppo2(mix.limitsCcr?.maxPpO2Bar)),
        ],
      };
    }),
  };
}

function consumptionTable(summary: PlanSummary | null, mixes: readonly PlanGasMix[]): ReportTable | null {
  const rows = (summary?.gasConsumption ?? []).filter(Boolean);
  if (!summary || rows.length === 0 || (summary.gasLedger ?? []).length > 0) return null;
  return {
    columns: [column("Mix", { flex: 2 }), column("Volume", { unit: "L", align: "right" }), column("Remaining", { unit: "bar", align: "right" })],
    rows: rows.map((row) => ({
      cells: [
        cell(reportGasName(mixes, row.o2Percent, row.hePercent), undefined, useColour(mixes, row)),
        cell(wholeUp(row.volumeLiters)),
        cell(wholeDown(row.remainingBar), isNum(row.deficitL) && row.deficitL > 0 ? "danger" : undefined),
      ],
    })),
  };
}

const minus = (value: unknown, render: (v: unknown) => string): string => (isNum(value) ? `-${render(Math.abs(value))}` : MISSING);

function ledgerTable(entry: GasLedgerEntry): { title: string; table: ReportTable } {
  const title = [text(entry.gasName).trim(), text(entry.cylinderLabel).trim(), isNum(entry.fillPressureBar) ? `${whole(entry.fillPressureBar)} bar` : ""].filter(Boolean).join(" · ");
  const columns = [
    column("Phase", { flex: 2.6 }),
    column("Runtime", { unit: "min", align: "right" }),
    column("Used", { unit: "L", align: "right" }),
    column("Used", { unit: "bar", align: "right" }),
    column("Balance", { unit: "L", align: "right" }),
    column("Balance", { unit: "bar", align: "right" }),
    column("Min Gas", { unit: "bar", align: "right" }),
  ];
  const blank = cell(MISSING, "muted");
  const rows: ReportRow[] = [];
  const notYet = isNum(entry.firstBreathedDepthM) && entry.firstBreathedDepthM > 0 ? ` · not breathed until ${oneDecimal(entry.firstBreathedDepthM)} m` : "";
  rows.push({ kind: "surface", cells: [cell(`Opening${notYet}`), cell(whole(entry.firstBreathedAtMin)), blank, blank, cell(wholeDown(entry.openingVolumeL)), cell(wholeDown(entry.fillPressureBar)), blank] });
  for (const phase of entry.phases ?? []) {
    if (!phase) continue;
    const kind: ReportRowKind = phase.kind === "Stop" ? "stop" : "switch";
    const dry = phase.exhausted === true;
    const empty = dry || (isNum(phase.balanceL) && phase.balanceL <= 0);
    rows.push({
      kind,
      cells: [
        cell(dry ? `${phase.label} · ran dry` : text(phase.label), dry ? "danger" : phase.kind === "Level" ? "strong" : undefined),
        cell(whole(phase.endTimeMin)),
        cell(minus(phase.usedL, wholeUp)),
        cell(minus(phase.usedBar, wholeUp)),
        cell(wholeDown(phase.balanceL), empty ? "danger" : undefined),
        cell(wholeDown(phase.balanceBar), empty ? "danger" : undefined),
        cell(whole(phase.minimumGasBar), phase.belowTurnPressure === true && isNum(phase.minimumGasBar) ? "danger" : undefined),
      ],
    });
  }
  rows.push({ cells: [cell("Closing", "strong"), cell(""), cell(minus(entry.requiredL, wholeUp), "strong"), cell(""), cell(wholeDown(entry.closingVolumeL), "strong"), cell(wholeDown(entry.closingPressureBar), "strong"), cell("")] });
  if (isNum(entry.reserveVolumeL) && entry.reserveVolumeL > 0) {
    const rule = text(entry.reserveRule).trim();
    rows.push({ cells: [cell(rule ? `Reserve · ${rule}` : "Reserve", "muted"), cell(""), cell(""), cell(""), cell(wholeUp(entry.reserveVolumeL), "muted"), cell(wholeUp(entry.reservePressureBar), "muted"), cell("")] });
  }
  if (entry.verdict === "Short" || (isNum(entry.shortfallL) && entry.shortfallL > 0)) {
    rows.push({ cells: [cell("Short by", "danger"), cell(""), cell(""), cell(""), cell(wholeUp(entry.shortfallL), "danger"), cell(wholeUp(entry.shortfallBar), "danger"), cell("")] });
  } else if (isNum(entry.marginL)) {
    const into = entry.marginL < 0;
    const tone = into ? "warn" : undefined;
    rows.push({ cells: [cell(into ? "Margin · into reserve" : "Margin", tone), cell(""), cell(""), cell(""), cell(formatFixed(Math.trunc(entry.marginL), 0), tone), cell(isNum(entry.marginBar) ? formatFixed(Math.trunc(entry.marginBar), 0) : MISSING, tone), cell("")] });
  }
  return { title: title || MISSING, table: { columns, rows } };
}

const SUFFICIENCY_TONE: Record<string, ReportTone> = { Ample: "ok", Thin: "warn", Short: "danger" };

function ccrGasPlanOf(budget: CcrGasBudget | undefined, mixes: readonly PlanGasMix[]): { table: ReportTable; reserveNote: string } | null {
  if (!budget || !budget.oxygen) return null;
  const oxygen = mixes.find((mix) => mix && Math.round(mix.o2) === 100 && Math.round(mix.he ?? 0) === 0);
  const row = (name: string, colour: string | undefined, required: unknown, available: unknown, sufficiency: unknown): ReportRow => ({
    cells: [cell(name, undefined, colour), cell(wholeUp(required)), cell(wholeDown(available)), cell(text(sufficiency) || MISSING, SUFFICIENCY_TONE[text(sufficiency)] ?? "muted")],
  });
  const rows = [row("Oxygen", oxygen ? printColour(oxygen.color) : undefined, budget.oxygen.requiredL, budget.oxygen.availableL, budget.oxygen.sufficiency)];
  for (const diluent of budget.diluents ?? []) {
    if (!diluent) continue;
    const mix = mixes.find((entry) => text(entry?.name).trim() !== "" && entry.name === diluent.gasName) ?? mixByLabel(mixes, text(diluent.gasName));
    rows.push(row(diluent.offboard ? `${diluent.gasName} (offboard)` : text(diluent.gasName), mix ? printColour(mix.color) : undefined, diluent.requiredL, diluent.availableL, diluent.sufficiency));
  }
  return {
    table: {
      columns: [column("Gas", { flex: 1.6 }), column("Required", { unit: "L", align: "right" }), column("Available", { unit: "L", align: "right" }), column("Sufficiency")],
      rows,
    },
    reserveNote: `Sufficiency graded against a reserve multiple of ${isNum(budget.reserveMultiple) ? formatTrimmedNumber(budget.reserveMultiple) : MISSING}. Oxygen is metabolic (${isNum(budget.oxygen.metabolicLPerMin) ? formatTrimmedNumber(budget.oxygen.metabolicLPerMin) : MISSING} L/min × runtime); each diluent is one loop fill at its deepest depth of use.`,
  };
}

function formatTrimmedNumber(value: number): string {
  return formatFixed(value, 2).replace(/\.?0+$/, "");
}

function hybridList(output: HybridOutput | null | undefined): ReportLabelValue[] | null {
  if (!output) return null;
  const risk = (value: unknown) => (isNum(value) ? formatFixed(value, 3) : MISSING);
  const percent = (value: unknown) => (isNum(value) ? `${formatFixed(value * 100, 0)}%` : MISSING);
  return [
    { label: "Selected Variant", value: text(output.selectedLabel) || MISSING },
    { label: "Buhlmann Final Risk", value: risk(output.buhlmannFinalRisk) },
    { label: "Thalmann Final Risk", value: risk(output.thalmannFinalRisk) },
    { label: "Hybrid Final Risk", value: risk(output.hybridFinalRisk) },
    { label: "Max Model Disagreement", value: `${oneDecimal(output.maxModelDisagreementM)} m` },
    { label: "Mean Model Disagreement", value: `${oneDecimal(output.meanModelDisagreementM)} m` },
    { label: "Buhlmann-Controlled", value: percent(output.fractionBuhlmannControlled) },
    { label: "Thalmann-Controlled", value: percent(output.fractionThalmannControlled) },
  ];
}

function tissuesOf(rows: readonly RuntimeRow[]): ReportTissue[] | null {
  for (let index = rows.length - 1; index >= 0; index--) {
    const tissues = rows[index]?.tissues;
    if (tissues && tissues.length > 0) {
      return tissues
        .filter((entry) => entry && isNum(entry.compartment) && isNum(entry.halfTimeMin) && isNum(entry.saturationPercent))
        .map((entry) => ({ compartment: entry.compartment, halfTimeMin: entry.halfTimeMin, saturationPercent: entry.saturationPercent }));
    }
  }
  return null;
}

// ---- The model ---------------------------------------------------------------------------------

/** Everything the PDF shows, from the plan at this moment. */
export function planReportModel(snapshot: PlanReportSnapshot, user: ReportUser | null, teamRows: readonly ReportTeamRow[] | null): PlanReportModel {
  const meta = snapshot.meta ?? {};
  const mixes = (snapshot.mixes ?? []).filter(Boolean);
  const summary = snapshot.summary ?? null;
  const steps = (snapshot.steps ?? []).filter(Boolean);
  const bailout = snapshot.bailoutResult ?? null;
  const ledgerEntries = (summary?.gasLedger ?? []).filter(Boolean);
  const algorithm = text(snapshot.algorithm).toLowerCase();
  return {
    planName: reportPlanName(meta.name),
    designation: snapshot.designation,
    metaLine: reportMetaLine(meta),
    notes: text(meta.notes).trim(),
    generatedAt: britishDateTime(snapshot.generatedAt ?? new Date()),
    planDate: text(meta.date).trim() || MISSING,
    algorithmLabel: snapshot.algorithmLabel,
    figures: coverFigures(summary),
    team: reportTeamTable(user, meta.invitees, teamRows),
    profile: profileOf(steps),
    gasColors: reportGasColors(mixes),
    levels: levelsTable(snapshot.levels ?? []),
    schedule: reportScheduleTable(steps, mixes),
    slate: reportSlateTable(steps),
    bailout: bailoutSection(bailout, mixes),
    lossOfDeco: lossSection(bailout, mixes),
    overruns: overrunSection(bailout, mixes),
    contingencies: contingencyTable(bailout, mixes),
    gasPlan: gasPlanTable(mixes),
    consumption: consumptionTable(summary, mixes),
    ledger: ledgerEntries.length > 0 ? ledgerEntries.map(ledgerTable) : null,
    ccrGasPlan: ccrGasPlanOf(summary?.ccrGasPlan, mixes),
    settingsGroups: (snapshot.settingsGroups ?? []).map((group) => ({ title: group.title, rows: group.rows.map((row) => ({ label: row.label, value: row.value })) })),
    hybrid: hybridList(snapshot.hybridOutput),
    gfSolver: gfSolverFigures(snapshot.gfSolverOutput),
    tissues: tissuesOf(snapshot.rows ?? []),
    tissueLimitLabel: algorithm === "thalmann" ? "MPTT limit" : "M-value limit",
    warnings: [
      ...(snapshot.planWarnings ?? []).filter((warning) => warning && typeof warning.message === "string").map((warning) => ({ severity: warning.severity, message: warning.message, timeMin: isNum(warning.timeMin) ? warning.timeMin : null })),
      ...(snapshot.storeWarnings ?? []).filter((warning) => typeof warning === "string").map((warning) => ({ severity: "Warning", message: warning, timeMin: null })),
    ],
  };
}
