// The figures the review and the narrow-screen bar show from a plan's summary, and the reasons a
// gas set cannot be planned yet.
import { formatFixed, MISSING } from "../common-ui/format";
import type { PlanSummary } from "../planner/engine-types";
import { gasCylinders, type PlanGasMix, type PlanLevel, type PlannerConfig } from "../planner/plan-model";
import { isUnresolvable } from "./plan-results";

export type FigureTone = "ok" | "warn" | "danger";

export interface KeyFigure {
  id: "max-depth" | "runtime" | "tts" | "first-stop" | "cns" | "otu";
  label: string;
  value: string;
  unit?: string;
  /** The O₂ CNS bar: its percentage and tone. */
  bar?: { percent: number; tone: FigureTone };
}

/** The tone of an O₂ CNS loading: "danger" from 100 %, "warn" from 80 %. */
export function cnsTone(percent: number): FigureTone {
  if (percent >= 100) return "danger";
  if (percent >= 80) return "warn";
  return "ok";
}

const isFiniteNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/** The key figures of a summary, in display order; none for a missing or unresolvable summary. */
export function keyFigures(summary: PlanSummary | null | undefined): KeyFigure[] {
  if (!summary || isUnresolvable(summary)) return [];
  const figures: KeyFigure[] = [
    { id: "max-depth", label: "Max Depth", value: formatFixed(summary.maxDepthM, 1), unit: "m" },
    { id: "runtime", label: "Runtime", value: formatFixed(summary.totalRuntimeMin, 0), unit: "min" },
    { id: "tts", label: "TTS", value: formatFixed(summary.ttsMin, 0), unit: "min" },
  ];
  if (summary.firstStopDepthM !== null && summary.firstStopDepthM !== undefined) {
    const depth = summary.firstStopDepthM;
    figures.push({ id: "first-stop", label: "First Stop", value: isFiniteNumber(depth) ? String(depth) : MISSING, unit: "m" });
  }
  const cns = summary.cnsPercent;
  const cnsFigure: KeyFigure = { id: "cns", label: "O₂ CNS", value: isFiniteNumber(cns) ? `${formatFixed(cns, 0)}%` : MISSING };
  if (isFiniteNumber(cns)) cnsFigure.bar = { percent: cns, tone: cnsTone(cns) };
  figures.push(cnsFigure);
  figures.push({ id: "otu", label: "OTU", value: formatFixed(summary.otu, 0) });
  return figures;
}

export const CCR_GAS_SET_TEXT = "CCR mode requires an Onboard Diluent gas to be configured.";
export const OC_GAS_SET_TEXT = "Open circuit mode requires a Bottom Gas to be configured.";

/**
 * Why the gas set cannot be planned, or null when it can: a rebreather plan needs an onboard
 * diluent, an open-circuit plan a bottom gas; otherwise the coverage check's error, if any.
 */
export function gasSetIncompleteReason(
  gasMixes: readonly PlanGasMix[],
  config: Pick<Partial<PlannerConfig>, "ccrMode">,
  coverageError: string | null = null,
): string | null {
  if (config.ccrMode === true) {
    const hasDiluent = gasMixes.some(
      (mix) => mix.useType !== "CCR Oxygen" && (mix.useType === "Onboard Diluent" || gasCylinders(mix).mount === "onboard"),
    );
    if (!hasDiluent) return CCR_GAS_SET_TEXT;
  } else if (!gasMixes.some((mix) => mix.useType === "Bottom Gas")) {
    return OC_GAS_SET_TEXT;
  }
  return coverageError;
}

export interface CompactVitalsInput {
  summary: PlanSummary | null;
  levels: readonly PlanLevel[];
  gasMixes: readonly PlanGasMix[];
  config: Pick<Partial<PlannerConfig>, "ccrMode">;
  planError: string | null;
  /** The gas-coverage check's error text, when it has one. */
  coverageError?: string | null;
}

export interface CompactVitals {
  /** Whole metres. */
  depthM: number;
  runtime: string;
  tts: string;
  /** Why the gas set cannot be planned; null when it can. */
  gasSetReason: string | null;
}

/** The narrow-screen vitals: depth, and runtime and TTS in whole minutes ("-" or "?" when unknown). */
export function compactVitals(input: CompactVitalsInput): CompactVitals {
  const { summary } = input;
  let depth = summary && isFiniteNumber(summary.maxDepthM) && summary.maxDepthM > 0 ? summary.maxDepthM : 0;
  if (depth === 0) {
    for (const level of input.levels) if (isFiniteNumber(level.depth) && level.depth > depth) depth = level.depth;
  }
  const gasSetReason = gasSetIncompleteReason(input.gasMixes, input.config, input.coverageError ?? null);
  const minutes = (value: number | undefined): string => {
    if (gasSetReason !== null) return MISSING;
    if (input.planError !== null) return "?";
    if (!summary || isUnresolvable(summary)) return MISSING;
    return formatFixed(value, 0);
  };
  return {
    depthM: Math.round(depth),
    runtime: minutes(summary?.totalRuntimeMin),
    tts: minutes(summary?.ttsMin),
    gasSetReason,
  };
}
