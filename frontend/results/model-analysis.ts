// The figures of the model analysis views, apart from any drawing: the frontier's pills in order,
// the model-risk bars, the disagreement tones and the stop-by-stop comparison of the GF solver.
import { formatFixed, MISSING } from "../common-ui/format";
import type { HybridFrontierEntry, HybridOutput, RuntimeRow } from "../planner/engine-types";

export const FRONTIER_LABELS: readonly { label: string; sign: string; hint: string }[] = [
  { label: "Fast", sign: "⚡", hint: "Shortest total time" },
  { label: "Balanced", sign: "⚖", hint: "Best time/risk trade-off" },
  { label: "Robust", sign: "🛡", hint: "Lowest model disagreement" },
  { label: "Conservative", sign: "🐢", hint: "Strictest risk budget" },
];

const isShown = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/** The frontier in display order: unknown labels first, then Fast, Balanced, Robust, Conservative. */
export function orderedFrontier(frontier: readonly HybridFrontierEntry[] | null | undefined): HybridFrontierEntry[] {
  const rank = (label: string) => FRONTIER_LABELS.findIndex((entry) => entry.label === label);
  return [...(frontier ?? [])].sort((a, b) => rank(a.label) - rank(b.label));
}

export interface FrontierPill {
  label: string;
  sign: string;
  total: string;
  deco: string;
  risk: string;
  stops: { text: string; model: string }[];
  title: string;
}

/** One pill's texts. */
export function frontierPill(entry: HybridFrontierEntry): FrontierPill {
  const known = FRONTIER_LABELS.find((item) => item.label === entry.label);
  return {
    label: entry.label,
    sign: known?.sign ?? "",
    total: `${formatFixed(entry.totalRuntimeS / 60, 0)} min total`,
    deco: `${formatFixed(entry.totalDecoS / 60, 0)} min deco`,
    risk: `${formatFixed(entry.hybridRisk, 3)} risk`,
    stops: (entry.stops ?? []).map((stop) => ({
      text: `${formatFixed(stop.depthM, 0)}m ${formatFixed(stop.durationS / 60, 0)}min`,
      model: stop.controllingModel,
    })),
    title: `λ = ${formatFixed(entry.lambda, 2)} · click to highlight`,
  };
}

/** "Selected: {label} · {hint}". */
export function selectedLine(label: string): string {
  const hint = FRONTIER_LABELS.find((item) => item.label === label)?.hint;
  return hint ? `Selected: ${label} · ${hint}` : `Selected: ${label}`;
}

/** The two model-risk bars as percentages of the larger risk (at least 0.001), capped at 100. */
export function riskBars(output: Pick<HybridOutput, "buhlmannFinalRisk" | "thalmannFinalRisk">): { buhlmann: number; thalmann: number } {
  const b = isShown(output.buhlmannFinalRisk) ? output.buhlmannFinalRisk : 0;
  const t = isShown(output.thalmannFinalRisk) ? output.thalmannFinalRisk : 0;
  const scale = Math.max(b, t, 0.001);
  const share = (value: number) => Math.min(100, Math.max(0, (value / scale) * 100));
  return { buhlmann: share(b), thalmann: share(t) };
}

export type DisagreementTone = "ok" | "caution" | "warn";

/** The tone of the largest disagreement: warn above 6 m, caution above 3 m. */
export function disagreementTone(metres: number): DisagreementTone {
  if (metres > 6) return "warn";
  if (metres > 3) return "caution";
  return "ok";
}

/** Total stop minutes per depth of a schedule; consecutive stops within 0.01 m add up. */
export function stopMinutesByDepth(rows: readonly Pick<RuntimeRow, "timeMin" | "depthM" | "stepType">[] | null | undefined): Map<number, number> {
  const totals = new Map<number, number>();
  const list = rows ?? [];
  let runDepth: number | null = null;
  list.forEach((row, index) => {
    if (row.stepType !== "Stop" || index === 0) {
      runDepth = null;
      return;
    }
    const minutes = row.timeMin - list[index - 1].timeMin;
    const depth: number = runDepth !== null && Math.abs(runDepth - row.depthM) < 0.01 ? runDepth : row.depthM;
    runDepth = depth;
    const key = [...totals.keys()].find((known) => Math.abs(known - depth) < 0.01) ?? depth;
    totals.set(key, (totals.get(key) ?? 0) + minutes);
  });
  return totals;
}

export interface StopComparisonRow {
  depth: string;
  fitted: string;
  thalmann: string;
  difference: string;
  tone: "longer" | "shorter" | "equal" | "none";
}

/** The stop-by-stop comparison, deepest first; "-" where the fitted schedule has no stop. */
export function stopComparison(
  fittedRows: readonly Pick<RuntimeRow, "timeMin" | "depthM" | "stepType">[],
  thalmannRows: readonly Pick<RuntimeRow, "timeMin" | "depthM" | "stepType">[],
): StopComparisonRow[] {
  const fitted = stopMinutesByDepth(fittedRows);
  const thalmann = stopMinutesByDepth(thalmannRows);
  const depths: number[] = [];
  for (const depth of [...fitted.keys(), ...thalmann.keys()]) if (!depths.some((known) => Math.abs(known - depth) < 0.01)) depths.push(depth);
  depths.sort((a, b) => b - a);
  const near = (map: Map<number, number>, depth: number) => [...map.entries()].find(([known]) => Math.abs(known - depth) < 0.01)?.[1];
  return depths.map((depth) => {
    const f = near(fitted, depth);
    const t = near(thalmann, depth) ?? 0;
    let difference = MISSING;
    let tone: StopComparisonRow["tone"] = "none";
    if (f !== undefined) {
      const delta = f - t;
      if (delta > 0.05) [difference, tone] = [`+${formatFixed(delta, 1)} min`, "longer"];
      else if (delta < -0.05) [difference, tone] = [`${formatFixed(delta, 1)} min`, "shorter"];
      else [difference, tone] = ["=", "equal"];
    }
    return {
      depth: `${formatFixed(depth, 0)} m`,
      fitted: f === undefined ? MISSING : `${formatFixed(f, 1)} min`,
      thalmann: `${formatFixed(t, 1)} min`,
      difference,
      tone,
    };
  });
}

/** "+1.2 min" when positive, else "-0.4 min"; "-" when unknown. */
export function signedMinutes(minutes: number | null | undefined): string {
  if (!isShown(minutes)) return MISSING;
  return minutes > 0 ? `+${formatFixed(minutes, 1)} min` : `${formatFixed(minutes, 1)} min`;
}

/** The fallback banner's text, or null when the solver did not fall back. */
export function fallbackText(output: Pick<HybridOutput, "fallbackUsed" | "fallbackReason">): string | null {
  if (!output.fallbackUsed) return null;
  const reason = typeof output.fallbackReason === "string" && output.fallbackReason !== "" ? `: ${output.fallbackReason}` : ".";
  return `Hybrid solver used Bühlmann fallback${reason}`;
}

export interface CeilingPoint {
  timeMin: number;
  depthM: number;
  bhlCeilingM: number;
  thalCeilingM: number;
  /** The hybrid solvers' controlling model; absent on the GF solver's timeline. */
  controlling?: string;
  /** The GF solver's ceiling divergence (m); absent on the hybrid solvers' timeline. */
  divergenceM?: number;
}

export const CEILING_CHART_MARGIN = { top: 24, right: 12, bottom: 32, left: 44 } as const;
export const CEILING_CARD_PX = 176;
const CARD_GAP_PX = 10;

export interface CeilingHover {
  index: number;
  /** The point in chart px. */
  x: number;
  y: number;
  /** The card's left edge (chart px): right of the point, or left when it would leave the chart. */
  cardX: number;
  rows: [string, string][];
}

/**
 * What hovering a ceiling chart `width` × `height` px at `pointerX` shows: the timeline point
 * nearest in time, its place and the card's rows. Null off the plot or without two points.
 */
export function ceilingHover(timeline: readonly CeilingPoint[], size: { width: number; height: number }, yMax: number, pointerX: number): CeilingHover | null {
  const { top, right, bottom, left } = CEILING_CHART_MARGIN;
  const plotWidth = size.width - left - right;
  const plotHeight = size.height - top - bottom;
  if (timeline.length < 2 || !(plotWidth > 0) || !(plotHeight > 0) || !(yMax > 0)) return null;
  const last = timeline[timeline.length - 1].timeMin;
  if (!(last > 0) || pointerX < left || pointerX > left + plotWidth) return null;
  const time = ((pointerX - left) / plotWidth) * last;
  let index = 0;
  timeline.forEach((point, i) => {
    if (Math.abs(point.timeMin - time) < Math.abs(timeline[index].timeMin - time)) index = i;
  });
  const point = timeline[index];
  const x = left + (point.timeMin / last) * plotWidth;
  const y = top + (Math.min(yMax, Math.max(0, point.depthM)) / yMax) * plotHeight;
  const leavesChart = x + CARD_GAP_PX + CEILING_CARD_PX > size.width;
  const rows: [string, string][] = [
    ["Time", `${formatFixed(point.timeMin, 1)} min`],
    ["Depth", `${formatFixed(point.depthM, 1)} m`],
    ["BHL ceiling", `${formatFixed(point.bhlCeilingM, 1)} m`],
    ["Thal ceiling", `${formatFixed(point.thalCeilingM, 1)} m`],
  ];
  if (point.divergenceM !== undefined) rows.push(["Divergence", `${formatFixed(point.divergenceM, 1)} m`]);
  if (point.controlling !== undefined) rows.push(["Controlling", point.controlling]);
  return { index, x, y, cardX: leavesChart ? Math.max(0, x - CARD_GAP_PX - CEILING_CARD_PX) : x + CARD_GAP_PX, rows };
}
