// What the review and finalize steps compute rather than draw: the merged warning list with its
// counts, texts and verdict, the acknowledgements that gate finalizing, the reason a plan without a
// usable schedule cannot be signed off, the parameter summary, the header metrics, the repetitive
// series card and the team's readiness rows. The report and the PDF read the same functions.
import { formatTrimmed, MISSING, type MaybeNumber } from "../common-ui/format";
import type { GfSolverOutput, PlanSummary, PlanWarning, SeriesRecord } from "../planner/engine-types";
import type { GasFinding } from "../planner/gases/gas-findings";
import { circuitLimits, gasCircuits, gasCylinders, type PlanGasMix, type PlannerConfig } from "../planner/plan-model";
import { compareSeverity, severityOf, type Severity } from "../planner/severity";
import { gasMixLabel } from "./gas-colours";
import { isUnresolvable, type HeldWarning } from "./plan-results";
import type { FocusedScenarioKind } from "./scenarios";

// ---- Warnings ----------------------------------------------------------------------------------

export type ReviewSeverity = Severity;

export interface ReviewWarning {
  /** "{severity}|{message}". */
  key: string;
  severity: ReviewSeverity;
  message: string;
}

/** An engine severity in the review's words, at the same weight; anything unknown counts as a warning. */
export const reviewSeverity: (severity: unknown) => ReviewSeverity = severityOf;

/** The findings one gas card reported, with the mix they are about (absent when unknown). */
export interface MixFindings {
  mix?: Pick<PlanGasMix, "o2" | "he"> | null;
  findings: readonly GasFinding[];
}

export interface ReviewWarningSources {
  planWarnings?: readonly HeldWarning[];
  /** The gas-coverage check's error, when it has one. */
  gasSetError?: string | null;
  /** Every warning of the gas-set check, each at its own severity. */
  gasSetWarnings?: readonly Pick<PlanWarning, "severity" | "message">[];
  /** Free texts the store holds. */
  storeWarnings?: readonly string[];
  gasFindings?: readonly MixFindings[];
  /** The shown summary: an unresolvable one lists its detail as a critical item. */
  summary?: PlanSummary | null;
}

// A gas card's finding is left out when the engine already reports one of these about the same mix.
const EQUIVALENT_CODES: Readonly<Record<string, readonly string[]>> = {
  mixDensityAboveAdvisory: ["gasDensityAboveAdvisory", "gasDensityAboveLimit"],
  mixDensityAboveLimit: ["gasDensityAboveLimit"],
  mixPpo2AboveTarget: ["ppo2BottomExceeded", "ppo2AbsoluteExceeded", "gasSwitchPpo2Exceeded"],
  mixPpo2AboveAbsolute: ["ppo2AbsoluteExceeded", "gasSwitchPpo2Exceeded"],
  mixModShallowerThanDepth: ["ppo2BottomExceeded", "ppo2AbsoluteExceeded", "gasSwitchPpo2Exceeded"],
  mixHeliumFreeTooDeep: ["heliumFreeGasTooDeep"],
};

const isFiniteNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/** A plan warning's text: one trailing full stop dropped and the dive time added when known. */
export function planWarningText(warning: Pick<HeldWarning, "message" | "timeMin">): string {
  const message = typeof warning.message === "string" ? warning.message : "";
  if (!isFiniteNumber(warning.timeMin)) return message;
  return `${message.replace(/\.$/, "")}, ${Math.round(warning.timeMin)} min into the dive`;
}

// A gas card's finding keeps its weight; a word the review does not know counts as a warning.
const findingSeverity = (severity: unknown): ReviewSeverity => (severity === "error" || severity === "info" ? severity : "warning");

function findingAlreadyReported(finding: GasFinding, mix: MixFindings["mix"], planWarnings: readonly HeldWarning[]): boolean {
  const equivalents = EQUIVALENT_CODES[finding.code];
  if (!equivalents || !mix || !isFiniteNumber(mix.o2) || !isFiniteNumber(mix.he)) return false;
  const label = gasMixLabel(mix).toLowerCase();
  return planWarnings.some(
    (warning) =>
      typeof warning.code === "string" &&
      equivalents.includes(warning.code) &&
      typeof warning.message === "string" &&
      warning.message.toLowerCase().includes(label),
  );
}

/**
 * The review's warning list: the plan's warnings, the coverage error, the store's texts and the gas
 * cards' findings, each message once (the most severe arrival wins), errors first, then warnings,
 * then notes, in order of arrival within each.
 */
export function reviewWarnings(sources: ReviewWarningSources): ReviewWarning[] {
  const planWarnings = sources.planWarnings ?? [];
  const arrivals: { severity: ReviewSeverity; message: string }[] = [];
  for (const warning of planWarnings) arrivals.push({ severity: reviewSeverity(warning.severity), message: planWarningText(warning) });
  const summary = sources.summary;
  if (summary && isUnresolvable(summary)) {
    const detail = summary.unresolvable?.detail;
    arrivals.push({ severity: "error", message: typeof detail === "string" && detail.trim() !== "" ? detail : NO_SCHEDULE_TEXT });
  }
  if (typeof sources.gasSetError === "string" && sources.gasSetError.trim() !== "") arrivals.push({ severity: "error", message: sources.gasSetError });
  for (const warning of sources.gasSetWarnings ?? []) {
    if (typeof warning?.message === "string") arrivals.push({ severity: reviewSeverity(warning.severity), message: warning.message });
  }
  for (const text of sources.storeWarnings ?? []) if (typeof text === "string") arrivals.push({ severity: "warning", message: text });
  for (const { mix, findings } of sources.gasFindings ?? []) {
    for (const finding of findings) {
      if (findingAlreadyReported(finding, mix, planWarnings)) continue;
      arrivals.push({ severity: findingSeverity(finding.severity), message: finding.message });
    }
  }

  const kept: { severity: ReviewSeverity; message: string; order: number }[] = [];
  const bySeen = new Map<string, (typeof kept)[number]>();
  for (const arrival of arrivals) {
    if (arrival.message.trim() === "") continue;
    const seen = arrival.message.trim().toLowerCase();
    const earlier = bySeen.get(seen);
    if (earlier) {
      if (compareSeverity(arrival.severity, earlier.severity) < 0) earlier.severity = arrival.severity;
      continue;
    }
    const entry = { ...arrival, order: kept.length };
    kept.push(entry);
    bySeen.set(seen, entry);
  }
  return kept
    .sort((a, b) => compareSeverity(a.severity, b.severity) || a.order - b.order)
    .map(({ severity, message }) => ({ key: `${severity}|${message}`, severity, message }));
}

export interface WarningCounts {
  critical: number;
  advisory: number;
  notes: number;
}

export function warningCounts(warnings: readonly ReviewWarning[]): WarningCounts {
  const counts = { critical: 0, advisory: 0, notes: 0 };
  for (const warning of warnings) {
    if (warning.severity === "error") counts.critical++;
    else if (warning.severity === "info") counts.notes++;
    else counts.advisory++;
  }
  return counts;
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** "2 critical warnings, 1 advisory", or "No warnings". */
export function warningSummary(counts: WarningCounts): string {
  const parts: string[] = [];
  if (counts.critical > 0) parts.push(plural(counts.critical, "critical warning", "critical warnings"));
  if (counts.advisory > 0) parts.push(plural(counts.advisory, "advisory", "advisories"));
  return parts.length > 0 ? parts.join(", ") : "No warnings";
}

/** "1 note" / "3 notes". */
export function notesSummary(counts: WarningCounts): string {
  return plural(counts.notes, "note", "notes");
}

export interface PlanVerdict {
  tone: "ok" | "danger";
  text: string;
}

/** The one-line verdict above the views; none without a usable summary. */
export function planVerdict(summary: PlanSummary | null | undefined, critical: number): PlanVerdict | null {
  if (!summary || isUnresolvable(summary)) return null;
  const base =
    summary.firstStopDepthM === null || summary.firstStopDepthM === undefined
      ? `No-stop dive to ${Math.round(summary.maxDepthM)} m: no decompression stops required.`
      : `Decompression dive: first stop at ${Math.round(summary.firstStopDepthM)} m, ${Math.round(summary.ttsMin)} min to surface.`;
  if (critical > 0) return { tone: "danger", text: `${plural(critical, "critical warning", "critical warnings")} open. ${base}` };
  return { tone: "ok", text: base };
}

export interface WarningButton {
  tone: "error" | "warning" | "info";
  text: string;
  title: string;
  /** The spoken name. */
  label: string;
}

/** The header's warning button, or none when the list is empty. */
export function warningButton(counts: WarningCounts): WarningButton | null {
  const summary = warningSummary(counts);
  if (counts.critical > 0) {
    const more = counts.advisory > 0 ? ` · ${counts.advisory} more` : "";
    return { tone: "error", text: `${counts.critical} Critical${more}`, title: summary, label: `${summary}. Open the warnings list` };
  }
  if (counts.advisory > 0) {
    const text = `${counts.advisory} ${counts.advisory === 1 ? "Warning" : "Warnings"}`;
    return { tone: "warning", text, title: summary, label: `${summary}. Open the warnings list` };
  }
  if (counts.notes > 0) {
    const notes = notesSummary(counts);
    return { tone: "info", text: `${counts.notes} ${counts.notes === 1 ? "Note" : "Notes"}`, title: notes, label: `${notes}, no warnings. Open the notes` };
  }
  return null;
}

export const NO_WARNINGS_TEXT = "No warnings. Dive plan looks good!";

/** "Dive Notes" when only notes are listed, else "Dive Warnings". */
export function warningDialogTitle(counts: WarningCounts): string {
  return counts.critical === 0 && counts.advisory === 0 && counts.notes > 0 ? "Dive Notes" : "Dive Warnings";
}

export interface WarningGroup {
  severity: ReviewSeverity;
  /** "Must fix · 2". */
  heading: string;
  /** Each item's tag. */
  tag: "Critical" | "Advisory" | "Note";
  items: ReviewWarning[];
}

const GROUPS: readonly { severity: ReviewSeverity; title: string; tag: WarningGroup["tag"] }[] = [
  { severity: "error", title: "Must fix", tag: "Critical" },
  { severity: "warning", title: "Advisories", tag: "Advisory" },
  { severity: "info", title: "Notes", tag: "Note" },
];

/** The dialog's groups, empty ones left out. */
export function warningGroups(warnings: readonly ReviewWarning[]): WarningGroup[] {
  return GROUPS.map(({ severity, title, tag }) => {
    const items = warnings.filter((warning) => warning.severity === severity);
    return { severity, heading: `${title} · ${items.length}`, tag, items };
  }).filter((group) => group.items.length > 0);
}

// ---- Finalize: acknowledgements and sign-off ------------------------------------------------------

export const ACKNOWLEDGE_TEXT = "Acknowledge the open warnings above to finalize this plan";
export const OWNER_FINALIZE_SUBTITLE = "Name it, note the conditions, then finalize the dive plan for your team";
export const MEMBER_FINALIZE_SUBTITLE = "Review the dive as configured, then mark yourself ready";

/** The key of the advisory set's one acknowledgement: any change of the advisories asks again. */
export function advisoriesKey(warnings: readonly ReviewWarning[]): string {
  return `advisories|${warnings
    .filter((warning) => warning.severity === "warning")
    .map((warning) => warning.key)
    .join("¦")}`;
}

/** "I have read this advisory" / "I have read these 3 advisories". */
export function advisoriesAcknowledgeLabel(count: number): string {
  return `I have read ${count === 1 ? "this advisory" : `these ${count} advisories`}`;
}

/** The acknowledgement keys finalizing needs: each critical item's, and the advisory set's when there is one. */
export function requiredAcknowledgements(warnings: readonly ReviewWarning[]): string[] {
  const keys = warnings.filter((warning) => warning.severity === "error").map((warning) => warning.key);
  if (warnings.some((warning) => warning.severity === "warning")) keys.push(advisoriesKey(warnings));
  return keys;
}

/** True while a draft plan has an unacknowledged critical item or advisory set. */
export function acknowledgementsOpen(warnings: readonly ReviewWarning[], acknowledged: ReadonlySet<string>, finalized: boolean): boolean {
  if (finalized) return false;
  return requiredAcknowledgements(warnings).some((key) => !acknowledged.has(key));
}

/** The finalize step's warnings section title, or none without errors and warnings. */
export function finalizeWarningsTitle(counts: WarningCounts): string | null {
  if (counts.critical === 0 && counts.advisory === 0) return null;
  const summary = warningSummary(counts);
  return counts.critical > 0 ? `This plan has ${summary}` : `Review ${summary} before finalizing`;
}

/** "1 diver has not reviewed this plan" / "3 divers have not reviewed this plan". */
export function unreviewedText(count: number): string {
  return count === 1 ? "1 diver has not reviewed this plan" : `${count} divers have not reviewed this plan`;
}

export const NO_SCHEDULE_TEXT = "This plan has no schedule yet. Fix the inputs until it computes.";
export const PLAN_FAILED_TEXT = "The last planning run failed. Retry it first.";
export const PLAN_PENDING_TEXT = "Wait until the plan has been computed.";

export interface ScheduleState {
  /** The shown main summary. */
  summary: PlanSummary | null | undefined;
  planError: string | null | undefined;
  planLoading: boolean;
  /** A re-plan is waiting for the quiet time after a change. */
  replanPending?: boolean;
}

/**
 * Why the plan cannot be signed off, reported or exported now, or null when its schedule stands:
 * a run in flight or due decides first, then a failed run (its old schedule no longer matches the
 * inputs), then a missing or unresolvable schedule.
 */
export function scheduleBlockReason(state: ScheduleState): string | null {
  if (state.planLoading || state.replanPending === true) return PLAN_PENDING_TEXT;
  if (typeof state.planError === "string") return PLAN_FAILED_TEXT;
  if (!state.summary || isUnresolvable(state.summary)) return NO_SCHEDULE_TEXT;
  return null;
}

// ---- Finalize: gases and date ------------------------------------------------------------------

function gasGroup(mix: Partial<PlanGasMix>): number {
  const circuits = gasCircuits(mix);
  if (circuits.ccr && !circuits.oc) return 0;
  if (circuits.oc && !circuits.ccr) return 1;
  return 2;
}

/**
 * The finalize step's gas order: loop-only gases, then open-circuit-only, then both; within a group
 * the oxygen first, then gases without a switch depth, then by switch depth deepest first.
 */
export function finalizeGasOrder<T extends PlanGasMix>(mixes: readonly T[]): T[] {
  const depth = (mix: T): number | undefined => circuitLimits(mix, gasGroup(mix) === 0 ? "ccr" : "oc").switchDepthM;
  return mixes
    .map((mix, index) => ({ mix, index }))
    .sort((a, b) => {
      const group = gasGroup(a.mix) - gasGroup(b.mix);
      if (group !== 0) return group;
      const oxygen = Number(b.mix.useType === "CCR Oxygen") - Number(a.mix.useType === "CCR Oxygen");
      if (oxygen !== 0) return oxygen;
      const [x, y] = [depth(a.mix), depth(b.mix)];
      const [hasX, hasY] = [isFiniteNumber(x), isFiniteNumber(y)];
      if (hasX !== hasY) return hasX ? 1 : -1;
      if (hasX && hasY && x !== y) return (y as number) - (x as number);
      return a.index - b.index;
    })
    .map((entry) => entry.mix);
}

/** "12 L", "11 L × 2", or "-" without a size. */
export function cylinderSetText(mix: Partial<PlanGasMix>): string {
  const set = gasCylinders(mix);
  if (!isFiniteNumber(set.sizeL) || set.sizeL <= 0) return set.count > 1 ? `× ${set.count}` : MISSING;
  return set.count > 1 ? `${num(set.sizeL)} L × ${set.count}` : `${num(set.sizeL)} L`;
}

/** The switch depth on the circuit the gas is breathed on (the loop for loop-only gases). */
export function gasSwitchDepth(mix: Partial<PlanGasMix>): number | undefined {
  const depth = circuitLimits(mix, gasGroup(mix) === 0 ? "ccr" : "oc").switchDepthM;
  return isFiniteNumber(depth) && depth > 0 ? depth : undefined;
}

/** A finalize gas row's detail: "{use type} · switch {d} m · {cylinders}", missing parts left out. */
export function finalizeGasDetail(mix: Partial<PlanGasMix>): string {
  const parts: string[] = [];
  if (typeof mix.useType === "string" && mix.useType.trim() !== "") parts.push(mix.useType);
  const depth = gasSwitchDepth(mix);
  if (depth !== undefined) parts.push(`switch ${num(depth)} m`);
  const set = gasCylinders(mix);
  if (isFiniteNumber(set.sizeL) && set.sizeL > 0) {
    const pressure = isFiniteNumber(set.workingPressureBar) && set.workingPressureBar > 0 ? ` @ ${num(set.workingPressureBar)} bar` : "";
    parts.push(`${cylinderSetText(mix)}${pressure}`);
  }
  return parts.join(" · ");
}

const MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

function ordinal(day: number): string {
  if (day % 100 >= 11 && day % 100 <= 13) return `${day}th`;
  return `${day}${["th", "st", "nd", "rd"][day % 10] ?? "th"}`;
}

/** "3rd March 2026 · 08:30"; null without a readable date. */
export function finalizeDateText(date: string | null | undefined, time?: string | null): string | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec((date ?? "").trim());
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (month < 1 || month > 12 || day < 1 || day > 31) return null;
  const text = `${ordinal(day)} ${MONTHS[month - 1]} ${year}`;
  const clock = (time ?? "").trim();
  return clock === "" ? text : `${text} · ${clock}`;
}

// ---- Parameters ------------------------------------------------------------------------------------

export interface SettingsRow {
  label: string;
  value: string;
}

export interface SettingsGroup {
  title: string;
  rows: SettingsRow[];
}

type AlgorithmConfig = Pick<Partial<PlannerConfig>, "algorithm" | "thalmannVariant">;

function thalmannVariantText(variant: unknown): string {
  if (typeof variant !== "string" || variant.trim() === "" || variant === "VVal79") return "VVal-79";
  return variant;
}

/** The algorithm's name in the parameters and on the report's cover. */
export function reportAlgorithmLabel(config: AlgorithmConfig): string {
  switch (config.algorithm) {
    case "buhlmann":
      return "Bühlmann ZHL-16C";
    case "thalmann":
      return `Thalmann ${thalmannVariantText(config.thalmannVariant)}`;
    case "hybrid":
      return "Hybrid OC";
    case "hybrid-frontier":
      return "Frontier";
    case "thalmann-gf-solver":
      return "GF Solver";
    default:
      return "Legacy model";
  }
}

const num = (value: MaybeNumber): string => formatTrimmed(value, 2);
const unit = (value: MaybeNumber, suffix: string): string => (isFiniteNumber(value) ? `${num(value)}${suffix}` : MISSING);
const row = (label: string, value: string): SettingsRow => ({ label, value });

function capitalised(text: unknown, fallback: string): string {
  const word = typeof text === "string" && text.trim() !== "" ? text.trim() : fallback;
  return word.charAt(0).toUpperCase() + word.slice(1);
}

function minStopTimeText(seconds: MaybeNumber): string {
  if (!isFiniteNumber(seconds)) return MISSING;
  return seconds > 0 && seconds % 60 === 0 ? `${num(seconds / 60)} min` : `${num(seconds)} sec`;
}

function algorithmRows(config: Partial<PlannerConfig>, gfSolver: GfSolverOutput | null): SettingsRow[] {
  // Labelled "Model" so that the first row does not read as its group's heading again.
  const rows = [row("Model", reportAlgorithmLabel(config))];
  if (config.algorithm === "thalmann") rows.push(row("Thalmann Variant", thalmannVariantText(config.thalmannVariant)));
  if (config.algorithm === "hybrid" || config.algorithm === "hybrid-frontier") {
    rows.push(row("Hybrid Bühlmann Weight", num(config.hybridBuhlmannWeight)));
    const policy = config.hybridCeilingPolicy;
    rows.push(row("Hybrid Ceiling Policy", typeof policy === "string" && policy.trim() !== "" ? policy : MISSING));
  }
  rows.push(row("First Stop Policy", capitalised(config.firstStopPolicy, "committed")));
  if (config.algorithm === "thalmann-gf-solver") rows.push(row("GF Solver Mode", config.gfSolverManual === true ? "Manual" : "Auto-fit"));
  rows.push(row("GF Low/High", `${num(config.gfLow)}/${num(config.gfHigh)}`));
  if (gfSolver) {
    const percent = (fraction: number) => (isFiniteNumber(fraction) ? String(Math.round(fraction * 100)) : MISSING);
    rows.push(row("Fitted GF", `${percent(gfSolver.fittedGfLow)}/${percent(gfSolver.fittedGfHigh)}`));
  }
  return rows;
}

function ratesRows(config: Partial<PlannerConfig>): SettingsRow[] {
  const rows = (Array.isArray(config.descentSegments) ? config.descentSegments : []).map((segment, index) =>
    row(
      isFiniteNumber(segment?.toDepthM) ? `Descent Segment ${index + 1} (${num(segment.toDepthM)} m)` : `Descent Segment ${index + 1} (to max depth)`,
      unit(segment?.rateMPerMin, " m/min"),
    ),
  );
  const ascent = config.ascentRates;
  rows.push(row("Ascent · Max Depth to First Stop", unit(ascent?.maxDepthToFirstStop, " m/min")));
  rows.push(row("Ascent · Between Stops", unit(ascent?.betweenStops, " m/min")));
  rows.push(row("Ascent · Last Stop to Surface", unit(ascent?.lastStopToSurface, " m/min")));
  return rows;
}

function ccrRows(config: Partial<PlannerConfig>): SettingsRow[] {
  if (config.ccrMode !== true) return [row("CCR Mode", "Off")];
  const rows = [
    row("Descent Setpoint", unit(config.ccrDescentSetpoint, " bar")),
    row("Working Setpoint", unit(config.ccrWorkingSetpoint, " bar")),
    row("Deco Setpoint", unit(config.ccrDecoSetpoint, " bar")),
  ];
  const custom = Array.isArray(config.ccrCustomSetpoints) ? config.ccrCustomSetpoints : [];
  if (custom.length === 0) rows.push(row("Custom Setpoints", "None"));
  for (const setpoint of custom) rows.push(row(`Custom Setpoint @ ${num(setpoint?.depthM)} m`, unit(setpoint?.ppo2Bar, " bar")));
  rows.push(row("Bailout Working SAC", unit(config.ccrBailoutWorkingSacLPerMin, " L/min")));
  rows.push(row("Bailout Deco SAC", unit(config.ccrBailoutDecoSacLPerMin, " L/min")));
  rows.push(row("Bailout Settling Window", unit(config.ccrBailoutDecoDelayMin ?? 10, " min")));
  rows.push(row("Scrubber Duration", isFiniteNumber(config.scrubberDurationMin) ? unit(config.scrubberDurationMin, " min") : "Off"));
  return rows;
}

function icdRows(config: Partial<PlannerConfig>): SettingsRow[] {
  const icd = config.icdConfig ?? null;
  const check = (on: boolean | undefined, max: MaybeNumber) => (icd ? `${on === true ? "Enabled" : "Disabled"} (max ${num(max)})` : MISSING);
  const minDepth = icd?.minDepthM;
  return [
    row("Minimum Dive Depth", minDepth === 0 ? "Every switch" : unit(minDepth, " m")),
    row("N₂ Fraction Increase", check(icd?.checkN2FractionIncrease, icd?.maxN2FractionIncrease)),
    row("He Fraction Decrease", check(icd?.checkHeFractionDecrease, icd?.maxHeFractionDecrease)),
    row("ppN₂ Increase", check(icd?.checkPpn2Increase, icd?.maxPpn2Increase)),
    row("ppHe Decrease", check(icd?.checkPpheDecrease, icd?.maxPpheDecrease)),
    row("Ceiling Switch Check", icd ? (icd.checkCeilingSwitch === true ? "Enabled" : "Disabled") : MISSING),
    row(
      "EAD Consistency Check",
      icd ? `${icd.checkEadConsistency === true ? "Enabled" : "Disabled"} (tolerance ${num(icd.eadToleranceM)} m)` : MISSING,
    ),
  ];
}

function airBreakRows(config: Partial<PlannerConfig>, gasMixes: readonly Pick<PlanGasMix, "name">[]): SettingsRow[] {
  const breaks = config.airBreaks;
  if (!breaks || breaks.enabled !== true) return [row("Air Breaks", "Disabled")];
  const rows = [
    row("CNS Trigger", isFiniteNumber(breaks.cnsTriggerPercent) ? `${num(breaks.cnsTriggerPercent)}%` : "Off"),
    row("Runtime Trigger", isFiniteNumber(breaks.runtimeTriggerMin) ? `${num(breaks.runtimeTriggerMin)} min` : "Off"),
    row("Deco Interval", unit(breaks.decoIntervalMin, " min")),
    row("Break Duration", unit(breaks.breakDurationMin, " min")),
  ];
  const hasGasIndex = breaks.breakGasIndex !== null && breaks.breakGasIndex !== undefined;
  // The same choice the planner input makes: without a stated side, a break gas means open circuit.
  const onLoop = config.ccrMode === true && (breaks.breakOn ? breaks.breakOn === "loop" : !hasGasIndex);
  if (onLoop) {
    rows.push(row("Break On", "Rebreather"), row("Break Setpoint", unit(breaks.breakSetpointBar, " bar")));
    return rows;
  }
  if (config.ccrMode === true) rows.push(row("Break On", "Open circuit"));
  const gas = hasGasIndex ? gasMixes[breaks.breakGasIndex as number] : undefined;
  rows.push(row("Break Gas", typeof gas?.name === "string" && gas.name.trim() !== "" ? gas.name : MISSING));
  return rows;
}

/** The plan's parameters in eight groups, as the Settings tab, the finalize step and the reports list them. */
export function reportSettingsGroups(
  config: Partial<PlannerConfig>,
  gfSolver: GfSolverOutput | null | undefined,
  gasMixes: readonly Pick<PlanGasMix, "name">[],
): SettingsGroup[] {
  return [
    { title: "Algorithm", rows: algorithmRows(config, gfSolver ?? null) },
    {
      title: "Environment",
      rows: [row("Water Type", config.waterType === "salt" ? "Salt water" : "Fresh water"), row("Altitude", unit(config.altitude, " m"))],
    },
    {
      title: "Decompression Discipline",
      rows: [
        row("Stop Increment", unit(config.stopIncrementM, " m")),
        row("Last Stop Depth", unit(config.lastStopDepthM, " m")),
        row("Minimum Stop Time", minStopTimeText(config.minStopTimeSec)),
      ],
    },
    { title: "Descent & Ascent Rates", rows: ratesRows(config) },
    {
      title: "Gas Consumption Rates",
      rows: [row("Working SAC", unit(config.workingSacLPerMin, " L/min")), row("Deco SAC", unit(config.decoSacLPerMin, " L/min"))],
    },
    { title: "CCR", rows: ccrRows(config) },
    { title: "ICD Checks", rows: icdRows(config) },
    { title: "Air Breaks", rows: airBreakRows(config, gasMixes) },
  ];
}

// ---- Header metrics ----------------------------------------------------------------------------------

/** The shown plan's kind: the focused scenario's ("Overrun" for any plan under an overrun), else "Loop" or "Planned". */
export function shownPlanKind(scenario: FocusedScenarioKind | null | undefined, ccrMode: boolean): string {
  if (scenario === "overrun" || scenario === "overrunBailout" || scenario === "overrunLossOfDeco") return "Overrun";
  if (scenario === "bailout") return "Bailout";
  if (scenario === "lossOfDeco") return "Loss of deco";
  return ccrMode ? "Loop" : "Planned";
}

export interface HeaderMetric {
  label: string;
  value: string;
  /** "min", or empty for "?" and "-". */
  unit: string;
}

/** "Runtime" and "TTS", with " · {kind}" on the review step. */
export function headerMetrics(vitals: { runtime: string; tts: string }, reviewKind: string | null): HeaderMetric[] {
  const suffix = reviewKind ? ` · ${reviewKind}` : "";
  const metric = (label: string, value: string): HeaderMetric => ({
    label: `${label}${suffix}`,
    value,
    unit: value === "?" || value === MISSING ? "" : "min",
  });
  return [metric("Runtime", vitals.runtime), metric("TTS", vitals.tts)];
}

// ---- Repetitive-dive series -----------------------------------------------------------------------------

/** "{h}h {m}m" from an hour on, else "{m} min", from rounded minutes. */
export function seriesDuration(minutes: MaybeNumber): string {
  if (!isFiniteNumber(minutes)) return MISSING;
  const whole = Math.max(0, Math.round(minutes));
  return whole >= 60 ? `${Math.floor(whole / 60)}h ${whole % 60}m` : `${whole} min`;
}

export type SeriesTimelineEntry =
  | { kind: "interval"; text: string }
  | { kind: "dive"; title: string; thisDive: boolean; start: string; depth: string; runtime: string };

export interface SeriesCard {
  title: string;
  intro: string;
  timeline: SeriesTimelineEntry[];
  freshText: string;
  entryTension: string;
  fullyDesaturated: string;
  totals: SettingsRow[];
}

const bar2 = (value: MaybeNumber) => (isFiniteNumber(value) ? `${value.toFixed(2)} bar` : MISSING);

/** The Overview tab's series card, or none without legs. */
export function seriesCard(series: SeriesRecord | null | undefined): SeriesCard | null {
  const legs = series?.legs ?? [];
  if (!series || legs.length === 0) return null;
  const earlier = legs.length - 1;
  const timeline: SeriesTimelineEntry[] = [];
  for (const leg of legs) {
    if (isFiniteNumber(leg.surfaceIntervalMin)) timeline.push({ kind: "interval", text: `Surface interval ${seriesDuration(leg.surfaceIntervalMin)}` });
    timeline.push({
      kind: "dive",
      title: `Dive ${leg.index + 1}`,
      thisDive: leg.isPlannedDive === true,
      start: `T+${seriesDuration(leg.startOffsetMin)}`,
      depth: isFiniteNumber(leg.maxDepthM) ? `${leg.maxDepthM.toFixed(1)} m` : MISSING,
      runtime: seriesDuration(leg.runtimeMin),
    });
  }
  const last = legs[legs.length - 1];
  const fresh =
    isFiniteNumber(last.entryMaxInertBar) &&
    isFiniteNumber(last.surfaceEquilibriumInertBar) &&
    last.entryMaxInertBar.toFixed(2) === last.surfaceEquilibriumInertBar.toFixed(2);
  const totals = [
    row("Series OTU (whole series, does not wash out)", isFiniteNumber(series.seriesOtu) ? String(Math.round(series.seriesOtu)) : MISSING),
    row("Inherited CNS", isFiniteNumber(last.entryCnsPercent) ? `${Math.round(last.entryCnsPercent)}%` : MISSING),
  ];
  if (isFiniteNumber(series.longestSurfaceIntervalMin)) totals.push(row("Longest surface interval", seriesDuration(series.longestSurfaceIntervalMin)));
  return {
    title: "Repetitive Dive Series",
    intro: `This dive follows ${earlier} ${earlier === 1 ? "earlier dive" : "earlier dives"}. Tissue loading and O₂ exposure carry over across the surface intervals below.`,
    timeline,
    freshText: fresh
      ? "This dive begins fully desaturated."
      : "This dive does not begin fresh: residual loading carried over from earlier dives is why the schedule is longer.",
    entryTension: bar2(last.entryMaxInertBar),
    fullyDesaturated: bar2(last.surfaceEquilibriumInertBar),
    totals,
  };
}

// ---- Team readiness ------------------------------------------------------------------------------------

/** A member of the plan's team as the team endpoint reports it (only what readiness reads). */
export interface TeamMemberView {
  userId: string;
  firstName?: string | null;
  lastName?: string | null;
  role?: string | null;
  finalizedAt?: string | null;
}

export interface ReadinessRow {
  userId: string;
  name: string;
  role: string;
  roleLabel: string;
  ready: boolean;
  /** When the member marked ready; null when not ready or unknown. */
  readyTime: string | null;
  isSelf: boolean;
}

const ROLE_LABELS: Readonly<Record<string, string>> = {
  owner: "Owner",
  diver: "Diver",
  surfaceSupport: "Surface support",
  observer: "Observer",
};

export function roleLabel(role: unknown): string {
  return typeof role === "string" && Object.hasOwn(ROLE_LABELS, role) ? ROLE_LABELS[role] : "Diver";
}

/** A ready time as shown beside "Ready": "17 Dec, 14:05" in local time; null when unreadable. */
export function readyTimeLabel(when: unknown): string | null {
  if (typeof when !== "string" || when.trim() === "") return null;
  const date = new Date(when);
  if (Number.isNaN(date.getTime())) return null;
  const day = date.getDate();
  const month = MONTHS[date.getMonth()].slice(0, 3);
  const clock = `${String(date.getHours()).padStart(2, "0")}:${String(date.getMinutes()).padStart(2, "0")}`;
  return `${day} ${month}, ${clock}`;
}

/** One row per member: the owner is ready when the plan is finalized, others once they marked it reviewed. */
export function readinessRows(members: readonly TeamMemberView[] | null | undefined, ownUserId: string | null, planFinalized: boolean): ReadinessRow[] {
  if (!Array.isArray(members)) return [];
  return members
    .filter((member) => member && typeof member.userId === "string")
    .map((member) => {
      const role = typeof member.role === "string" && member.role !== "" ? member.role : "diver";
      const hasReadyTime = typeof member.finalizedAt === "string" && member.finalizedAt !== "";
      const ready = role === "owner" ? planFinalized : hasReadyTime;
      return {
        userId: member.userId,
        name: `${member.firstName ?? ""} ${member.lastName ?? ""}`.trim(),
        role,
        roleLabel: roleLabel(role),
        ready,
        readyTime: ready && hasReadyTime ? readyTimeLabel(member.finalizedAt) : null,
        isSelf: ownUserId !== null && member.userId === ownUserId,
      };
    });
}

/** The members other than the owner who have not marked the plan reviewed. */
export function unreadyCount(rows: readonly ReadinessRow[]): number {
  return rows.filter((entry) => entry.role !== "owner" && !entry.ready).length;
}
