// The texts the on-screen report prints: cover figures and meta line, the scenario cells shared by
// the bailout, loss-of-deco and contingency tables, the warnings' placement and the section numbers.
// Everything here is pure so the view and its tests read the same words.
import type {
  ContingencyGasFigure,
  GasUseRow,
  PlanSummary,
  PlanWarning,
  WarningSeverity,
} from "../planner/engine-types";
import type { PlanGasMix, PlanInvitee, PlanMeta } from "../planner/plan-model";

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
export function reportMetaLine(meta: Pick<PlanMeta, "date" | "time" | "location"> | null | undefined): string {
  const parts = [meta?.date, meta?.time, meta?.location].map((part) => (typeof part === "string" ? part.trim() : "")).filter(Boolean);
  return parts.length ? parts.join(" · ") : MISSING;
}

export const reportPlanName = (name: string | null | undefined): string => (name?.trim() ? name.trim() : "Untitled Plan");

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
export function mixText(o2: number, he: number): string {
  const o = Math.round(o2);
  const h = Math.round(he);
  return h > 0 ? `${o}/${h}` : `${o}%`;
}

/** A gas as the report names it: the plan mix's name beside the mix text when one matches. */
export function reportGasName(mixes: readonly PlanGasMix[], o2: number, he: number): string {
  const text = mixText(o2, he);
  const named = mixes.find((mix) => Math.round(mix.o2) === Math.round(o2) && Math.round(mix.he) === Math.round(he) && mix.name?.trim());
  return named ? `${named.name.trim()} · ${text}` : text;
}

export const GAS_JOIN = "  ·  ";

export function scenarioGasRequired(mixes: readonly PlanGasMix[], rows: readonly GasUseRow[] | null | undefined): string {
  if (!rows?.length) return MISSING;
  return rows.map((row) => `${reportGasName(mixes, row.o2Percent, row.hePercent)} ${wholeText(row.volumeLiters, " L")}`).join(GAS_JOIN);
}

/** One oxygen-failure gas figure: a bound, a span or a single volume. */
export function oxygenFailureFigure(figure: ContingencyGasFigure): string {
  if (figure.confidence === "bounded") return `${figure.gas} ≤ ${wholeText(figure.volumeHighL, " L")}`;
  if (figure.confidence === "estimated") return `${figure.gas} ${wholeText(figure.volumeLowL)}–${wholeText(figure.volumeHighL, " L")}`;
  return `${figure.gas} ${wholeText(figure.volumeLiters, " L")}`;
}

export function oxygenFailureGas(
  figures: readonly ContingencyGasFigure[] | null | undefined,
  mixes: readonly PlanGasMix[],
  rows: readonly GasUseRow[] | null | undefined,
): string {
  if (!figures?.length) return scenarioGasRequired(mixes, rows);
  return figures.map(oxygenFailureFigure).join(GAS_JOIN);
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

export const ROLE_LABELS: Readonly<Record<string, string>> = {
  observer: "Observer",
  surfaceSupport: "Surface support",
  diver: "Diver",
  owner: "Owner",
};

export const roleLabel = (role: string | null | undefined): string => ROLE_LABELS[role ?? ""] ?? "Diver";

export interface ReportUser {
  firstName?: string | null;
  lastName?: string | null;
  email: string;
}

export interface ReportTeamRow {
  name: string;
  role: string;
  ready: boolean;
  isOwner: boolean;
  /** Shown as given, such as "14:05"; absent when the reviewer gave no time. */
  readyAt?: string | null;
}

export function readinessText(row: ReportTeamRow): string {
  if (!row.ready) return "Awaiting review";
  if (row.isOwner) return "Ready · Owner";
  return row.readyAt ? `Ready · ${row.readyAt}` : "Ready";
}

export interface TeamTable {
  headers: string[];
  rows: string[][];
}

/** Readiness when the plan has team rows, else the signed-in user and the invitees; null when none. */
export function teamTable(
  teamRows: readonly ReportTeamRow[] | null | undefined,
  user: ReportUser | null | undefined,
  invitees: readonly PlanInvitee[] | null | undefined,
): TeamTable | null {
  if (teamRows?.length) {
    return { headers: ["Name", "Role", "Readiness"], rows: teamRows.map((row) => [row.name, roleLabel(row.role), readinessText(row)]) };
  }
  const rows: string[][] = [];
  if (user) {
    const name = `${user.firstName ?? ""} ${user.lastName ?? ""}`.trim();
    rows.push([name || user.email, user.email, "Owner"]);
  }
  for (const invitee of invitees ?? []) {
    rows.push([invitee.displayName?.trim() || invitee.email, invitee.email, roleLabel(invitee.role)]);
  }
  return rows.length ? { headers: ["Name", "Email", "Role"], rows } : null;
}
