// The texts the on-screen report prints: cover figures and meta line, the scenario cells shared by
// the bailout, loss-of-deco and contingency tables, the warnings' placement and the section numbers.
// Everything here is pure so the view and its tests read the same words.
import type {
  ContingencyGasFigure,
  GasUseRow,
  GfSolverOutput,
  PlanSummary,
  PlanWarning,
  WarningSeverity,
} from "../planner/engine-types";
import type { PlanGasMix, PlanInvitee } from "../planner/plan-model";
import { roleLabel } from "../results/review-model";

export const MISSING = "-";
export const SAFETY_SENTENCE =
  "Verify this schedule against your dive computer and your training. This plan is not a substitute for training.";

export type ReportPlanStatus = "draft" | "finalized" | "completed";

export function planDesignation(status: ReportPlanStatus | null | undefined): string {
  if (status === "finalized") return "Dive Plan · Finalized";
  if (status === "completed") return "Dive Plan · Completed";
  return "Dive Plan · Draft";
}

const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

export const wholeText = (value: unknown, unit = ""): string => (finite(value) ? `${Math.round(value)}${unit}` : MISSING);
export const oneDecimalText = (value: unknown, unit = ""): string => (finite(value) ? `${value.toFixed(1)}${unit}` : MISSING);

/** "{date} · {time} · {location}" without the empty parts, "-" when all are empty. */
export function reportMetaLine(meta: { date?: string | null; time?: string | null; location?: string | null } | null | undefined): string {
  const parts = [meta?.date, meta?.time, meta?.location].map((part) => (typeof part === "string" ? part.trim() : "")).filter(Boolean);
  return parts.length ? parts.join(" · ") : MISSING;
}

export const reportPlanName = (name: unknown): string => (typeof name === "string" && name.trim() ? name.trim() : "Untitled Plan");

export interface CoverFigure {
  label: string;
  value: string;
}

/** The cover's figures; none without a summary, "-" for all but the first stop when unresolvable. */
export function coverFigures(summary: PlanSummary | null | undefined, algorithmLabel: string): CoverFigure[] {
  if (!summary) return [];
  const lost = Boolean(summary.unresolvable);
  const or = (text: string) => (lost ? MISSING : text);
  const firstStop = summary.firstStopDepthM == null ? MISSING : oneDecimalText(summary.firstStopDepthM, " m");
  return [
    { label: "Max Depth", value: or(oneDecimalText(summary.maxDepthM, " m")) },
    { label: "Total Runtime", value: or(wholeText(summary.totalRuntimeMin, " min")) },
    { label: "TTS", value: or(wholeText(summary.ttsMin, " min")) },
    { label: "First Stop", value: firstStop },
    { label: "CNS", value: or(wholeText(summary.cnsPercent, " %")) },
    { label: "OTU", value: or(wholeText(summary.otu)) },
    { label: "Algorithm", value: algorithmLabel || MISSING },
  ];
}

export const scenarioTts = (summary: PlanSummary | null | undefined): string =>
  !summary || summary.unresolvable ? MISSING : wholeText(summary.ttsMin);

/** "{o2}/{he}" with helium, "{o2}%" without. */
export function mixText(o2: unknown, he: unknown): string {
  if (!finite(o2)) return MISSING;
  const h = finite(he) ? Math.round(he) : 0;
  return h > 0 ? `${Math.round(o2)}/${h}` : `${Math.round(o2)}%`;
}

/** A gas as the reports name it: a named plan mix of the same rounded O₂ and He beside the mix text. */
export function reportGasName(mixes: readonly PlanGasMix[], o2: unknown, he: unknown): string {
  const text = mixText(o2, he);
  if (!finite(o2) || !finite(he)) return text;
  const named = mixes.find(
    (mix) => finite(mix?.o2) && finite(mix?.he) && Math.round(mix.o2) === Math.round(o2) && Math.round(mix.he) === Math.round(he) && typeof mix.name === "string" && mix.name.trim(),
  );
  return named ? `${named.name.trim()} · ${text}` : text;
}

export const GAS_JOIN = "  ·  ";

/** How a report rounds litres to whole ones; the screen rounds, the PDF rounds up. */
export type LitreRounding = (litres: number) => number;

/** Whole litres with " L", "-" when missing. */
export const litresText = (value: unknown, round: LitreRounding = Math.round): string => (finite(value) ? `${wholeText(round(value))} L` : MISSING);

export function scenarioGasRequired(mixes: readonly PlanGasMix[], rows: readonly GasUseRow[] | null | undefined, round: LitreRounding = Math.round): string {
  const parts = (rows ?? []).filter(Boolean).map((row) => `${reportGasName(mixes, row.o2Percent, row.hePercent)} ${litresText(row.volumeLiters, round)}`);
  return parts.length ? parts.join(GAS_JOIN) : MISSING;
}

type GasFigure = Pick<ContingencyGasFigure, "gas" | "confidence" | "volumeLiters" | "volumeLowL" | "volumeHighL">;

/** One oxygen-failure gas figure: a bound, a span or a single volume. */
export function oxygenFailureFigure(figure: GasFigure, round: LitreRounding = Math.round): string {
  const gas = typeof figure.gas === "string" ? figure.gas : "";
  const whole = (value: unknown) => (finite(value) ? wholeText(round(value)) : MISSING);
  if (figure.confidence === "bounded") return `${gas} ≤ ${litresText(figure.volumeHighL, round)}`;
  if (figure.confidence === "estimated") return `${gas} ${whole(figure.volumeLowL)}–${litresText(figure.volumeHighL, round)}`;
  return `${gas} ${litresText(figure.volumeLiters, round)}`;
}

export function oxygenFailureGas(
  figures: readonly GasFigure[] | null | undefined,
  mixes: readonly PlanGasMix[],
  rows: readonly GasUseRow[] | null | undefined,
  round: LitreRounding = Math.round,
): string {
  if (!figures?.length) return scenarioGasRequired(mixes, rows, round);
  return figures.filter(Boolean).map((figure) => oxygenFailureFigure(figure, round)).join(GAS_JOIN);
}

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** "17 Dec 2026, 14:05": day, short month, year, then 24-hour time, in local time. */
export function britishGeneratedTime(when: Date): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `${when.getDate()} ${MONTHS[when.getMonth()]} ${when.getFullYear()}, ${two(when.getHours())}:${two(when.getMinutes())}`;
}

/** "2026-12-17" as "17 Dec 2026"; anything else as given, "-" when empty. */
export function britishPlanDate(date: string | null | undefined): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date?.trim() ?? "");
  if (!match) return date?.trim() ? date.trim() : MISSING;
  const month = Number(match[2]);
  if (month < 1 || month > 12) return date!.trim();
  return `${Number(match[3])} ${MONTHS[month - 1]} ${match[1]}`;
}

export interface ReportWarningLine {
  label: string;
  message: string;
  time: string | null;
}

export interface ReportWarningsBlock {
  title: "Notes" | "Warnings";
  lines: ReportWarningLine[];
  notes: ReportWarningLine[];
  /** More than three: a numbered section of their own before the footer. */
  ownSection: boolean;
}

interface WarningLike {
  severity: WarningSeverity | string;
  message: string;
  timeMin?: number | null;
}

const warningTime = (timeMin: number | null | undefined): string | null => (finite(timeMin) ? `@ ${Math.round(timeMin)} min` : null);

/** The plan warnings (not "Info") then the store warnings, and the "Info" ones as notes. */
export function reportWarnings(
  planWarnings: readonly (PlanWarning | WarningLike)[] | null | undefined,
  storeWarnings: readonly string[] | null | undefined,
): ReportWarningsBlock | null {
  const plan = planWarnings ?? [];
  const store = (storeWarnings ?? []).filter((text) => typeof text === "string" && text.trim());
  if (!plan.length && !store.length) return null;
  const line = (w: WarningLike, label: string): ReportWarningLine => ({ label, message: w.message, time: warningTime(w.timeMin) });
  const lines = [
    ...plan.filter((w) => w.severity !== "Info").map((w) => line(w, String(w.severity))),
    ...store.map((message) => ({ label: "Warning", message, time: null })),
  ];
  const notes = plan.filter((w) => w.severity === "Info").map((w) => line(w, "Note"));
  return {
    title: store.length === 0 && plan.every((w) => w.severity === "Info") ? "Notes" : "Warnings",
    lines,
    notes,
    ownSection: plan.length + store.length > 3,
  };
}

/** "Section 01", "Section 02"… in print order. */
export const sectionEyebrow = (index: number): string => `Section ${String(index + 1).padStart(2, "0")}`;

export interface ReportUser {
  firstName?: string | null;
  lastName?: string | null;
  email?: string | null;
}

export interface ReportTeamRow {
  name: string;
  role: string;
  ready: boolean;
  isOwner: boolean;
  /** Shown as given, such as "14:05"; absent when the reviewer gave no time. */
  readyAt?: string | null;
}

/** "Ready · Owner", "Ready", "Ready · {time}" or "Awaiting review". */
export function readinessLabel(ready: boolean, owner: boolean, readyAt?: unknown): string {
  if (!ready) return "Awaiting review";
  if (owner) return "Ready · Owner";
  const at = typeof readyAt === "string" ? readyAt.trim() : "";
  return at ? `Ready · ${at}` : "Ready";
}

export const readinessText = (row: ReportTeamRow): string => readinessLabel(row.ready, row.isOwner, row.readyAt);

export interface ReportInvitee {
  displayName?: string | null;
  email?: string | null;
  role?: string | null;
}

const trimmed = (value: unknown): string => (typeof value === "string" ? value.trim() : "");

/** Name, e-mail ("-" when none) and role label: the signed-in user first as owner, then the invitees. */
export function teamPeople(user: ReportUser | null | undefined, invitees: readonly (ReportInvitee | null | undefined)[] | null | undefined): [string, string, string][] {
  const rows: [string, string, string][] = [];
  if (user) {
    const email = trimmed(user.email);
    const name = `${trimmed(user.firstName)} ${trimmed(user.lastName)}`.trim() || email;
    if (name) rows.push([name, email || MISSING, "Owner"]);
  }
  for (const invitee of invitees ?? []) {
    const email = trimmed(invitee?.email);
    const name = trimmed(invitee?.displayName) || email;
    if (name) rows.push([name, email || MISSING, roleLabel(invitee?.role)]);
  }
  return rows;
}

export interface TeamTable {
  headers: string[];
  rows: string[][];
}

/** Readiness when the plan has team rows, else the signed-in user and the invitees; null when none. */
export function teamTable(
  teamRows: readonly ReportTeamRow[] | null | undefined,
  user: ReportUser | null | undefined,
  invitees: readonly ReportInvitee[] | readonly PlanInvitee[] | null | undefined,
): TeamTable | null {
  if (teamRows?.length) {
    return { headers: ["Name", "Role", "Readiness"], rows: teamRows.map((row) => [row.name, roleLabel(row.role), readinessText(row)]) };
  }
  const rows = teamPeople(user, invitees);
  return rows.length ? { headers: ["Name", "Email", "Role"], rows } : null;
}

export interface ReportFigureText {
  label: string;
  value: string;
}

/** The GF solver's fit: factors in whole percent, the RMSE to four decimals and the samples. */
export function gfSolverFigures(output: GfSolverOutput | null | undefined): ReportFigureText[] | null {
  if (!output) return null;
  const percent = (value: unknown) => (finite(value) ? wholeText(value * 100) : MISSING);
  return [
    { label: "Fitted GF Low/High", value: `${percent(output.fittedGfLow)}/${percent(output.fittedGfHigh)}` },
    { label: "Raw GF Low/High", value: `${percent(output.rawGfLow)}/${percent(output.rawGfHigh)}` },
    { label: "RMSE", value: finite(output.rmseGfError) ? output.rmseGfError.toFixed(4) : MISSING },
    { label: "Samples Used/Discarded", value: `${wholeText(output.samplesUsed)}/${wholeText(output.samplesDiscarded)}` },
  ];
}
