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
