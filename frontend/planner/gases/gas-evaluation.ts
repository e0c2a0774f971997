// Where a gas is judged on each circuit it is breathed on, the rows its block shows, and the card's
// advisories: the rules behind the gas card, the wizard's limits steps and the gas findings.
import type { AnalysisInput, AnalysisResult, ToolWaterType } from "../engine-types";
import { circuitLimits, gasCircuits, gasCylinders, isCarriedFromStart, type PlanGasMix } from "../plan-model";
import { compareSeverity, severityOf, type Severity } from "../severity";

export type Circuit = "oc" | "ccr";
export type DepthLabel = "Switch depth" | "Drop depth" | "Max depth" | "MOD";

export const CIRCUIT_TITLES: Record<Circuit, string> = { oc: "Open circuit", ccr: "Diluent loop" };
/** The loop block of the rebreather's own oxygen: no diluent is breathed from it. */
export const OXYGEN_LOOP_TITLE = "Oxygen loop";

/** A block's heading: the loop block of the loop's oxygen names oxygen. */
export function circuitTitle(circuit: Circuit, useType: unknown): string {
  return circuit === "ccr" && useType === "CCR Oxygen" ? OXYGEN_LOOP_TITLE : CIRCUIT_TITLES[circuit];
}

export interface EvaluationDepth {
  depthM: number;
  label: DepthLabel;
  isMod: boolean;
  /** The MOD lies above the surface: shown as "None". */
  modAboveSurface?: boolean;
}

export interface GasConditions {
  /** The plan's maximum depth (m); 0 or less when unknown. */
  planMaxDepthM: number;
  waterType: string;
  altitudeM: number;
}

/** The circuits a gas is breathed on, open circuit first. */
export function breathedCircuits(mix: Partial<PlanGasMix>): Circuit[] {
  const circuits = gasCircuits(mix);
  return [...(circuits.oc ? (["oc"] as const) : []), ...(circuits.ccr ? (["ccr"] as const) : [])];
}

/** The ppO2 limit of a gas on a circuit; oxygen on the loop is fixed at 1.6 bar. */
export function circuitPpO2Limit(mix: Partial<PlanGasMix>, circuit: Circuit): number {
  if (circuit === "ccr" && mix.useType === "CCR Oxygen") return 1.6;
  return circuitLimits(mix, circuit).maxPpO2Bar;
}

const positive = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value) && value > 0;

/** The shallower of the circuit's switch depth and a drop tank's drop depth, with its label. */
export function configuredDepth(mix: Partial<PlanGasMix>, circuit: Circuit): { depthM: number; label: DepthLabel } | null {
  const switchDepth = circuitLimits(mix, circuit).switchDepthM;
  const dropDepth = gasCylinders(mix).mount === "drop" ? mix.dropDepthM : undefined;
  const hasSwitch = positive(switchDepth);
  const hasDrop = positive(dropDepth);
  if (hasSwitch && (!hasDrop || switchDepth <= dropDepth)) return { depthM: switchDepth, label: "Switch depth" };
  if (hasDrop) return { depthM: dropDepth, label: "Drop depth" };
  return null;
}

/** Whether the depth comes only from a first analysis at the plan depth (the MOD lookup). */
export function needsModLookup(mix: Partial<PlanGasMix>, circuit: Circuit, planMaxDepthM: number): boolean {
  if (isCarriedFromStart(mix) && planMaxDepthM > 0) return false;
  return configuredDepth(mix, circuit) === null;
}

/** The depth the block is evaluated at; null while the MOD lookup has not answered. */
export function evaluationDepth(mix: Partial<PlanGasMix>, circuit: Circuit, planMaxDepthM: number, lookup: Pick<AnalysisResult, "modM" | "modAboveSurface"> | null): EvaluationDepth | null {
  const planDepth = planMaxDepthM > 0 ? planMaxDepthM : null;
  if (isCarriedFromStart(mix) && planDepth !== null) return { depthM: planDepth, label: "Max depth", isMod: false };
  const configured = configuredDepth(mix, circuit);
  if (configured) {
    if (planDepth !== null && planDepth < configured.depthM) return { depthM: planDepth, label: "Max depth", isMod: false };
    return { ...configured, isMod: false };
  }
  if (!lookup) return null;
  if (lookup.modAboveSurface) return { depthM: 0, label: "MOD", isMod: true, modAboveSurface: true };
  if (lookup.modM === null || lookup.modM === undefined) return { depthM: planDepth ?? 0, label: "Max depth", isMod: false };
  if (planDepth !== null && planDepth < lookup.modM) return { depthM: planDepth, label: "Max depth", isMod: false };
  return { depthM: lookup.modM, label: "MOD", isMod: true };
}

const WATER_TYPES: readonly ToolWaterType[] = ["salt", "fresh", "en13319"];

/** The analysis request of a mix at a depth. */
export function analysisInput(o2: number, he: number, depthM: number, maxPpo2: number, conditions: Pick<GasConditions, "waterType" | "altitudeM">): AnalysisInput {
  const word = String(conditions.waterType).toLowerCase() as ToolWaterType;
  return {
    mix: { o2Percent: o2, hePercent: he },
    depthM,
    maxPpo2,
    waterType: WATER_TYPES.includes(word) ? word : "salt",
    altitudeM: conditions.altitudeM,
  };
}

// ---- Block rows ----------------------------------------------------------------------------------

export interface BlockRow {
  label: string;
  value: string;
  warn?: boolean;
}

const fixed = (value: unknown, digits: number, unit = "") =>
  typeof value === "number" && Number.isFinite(value) ? `${value.toFixed(digits)}${unit}` : "-";
const isWarn = (status: unknown) => typeof status === "string" && status !== "ok";

/** The rule lines of a block: the ppO2 rule, the MOD unless the block is at it, the minimum depth. */
export function blockRuleRows(limitBar: number, depth: EvaluationDepth | null, analysis: AnalysisResult | null): BlockRow[] {
  const rows: BlockRow[] = [{ label: "Rule", value: `ppO₂ ≤ ${fixed(limitBar, 2)} bar` }];
  if (!depth?.isMod) {
    const mod = analysis === null ? "-" : analysis.modAboveSurface ? "None" : analysis.modM === null ? "∞" : fixed(analysis.modM, 1, " m");
    rows.push({ label: "MOD", value: mod, warn: analysis ? isWarn(analysis.modStatus) : false });
  }
  if (analysis && typeof analysis.minDepthM === "number" && analysis.minDepthM > 0) rows.push({ label: "Min depth", value: fixed(analysis.minDepthM, 1, " m") });
  return rows;
}

/** The figures of a block: its depth, ppO2, density and EAD, marked where the engine rates them worse than ok. */
export function blockFigureRows(depth: EvaluationDepth | null, analysis: AnalysisResult | null): BlockRow[] {
  const depthValue = depth === null ? "-" : depth.modAboveSurface ? "None" : fixed(depth.depthM, 1, " m");
  return [
    { label: depth?.label ?? "Depth", value: depthValue, warn: depth?.isMod === true && analysis ? isWarn(analysis.modStatus) : false },
    { label: "ppO₂", value: fixed(analysis?.ppo2, 2), warn: isWarn(analysis?.ppo2Status) },
    { label: "Density", value: fixed(analysis?.densityGl, 2, " g/L"), warn: isWarn(analysis?.densityStatus) },
    { label: "EAD", value: fixed(analysis?.eadM, 1, " m"), warn: isWarn(analysis?.narcosisStatus) },
  ];
}

// ---- Advisories ----------------------------------------------------------------------------------

export interface Advisory {
  severity: Severity;
  message: string;
  code: string;
}

/**
 * The advisories of a card's finished blocks, each with the engine's own severity (an "Error" stays
 * an error): prefixed on two-block cards, duplicates dropped, errors first, then warnings.
 */
export function cardAdvisories(blocks: readonly { circuit: Circuit; title?: string; analysis: AnalysisResult | null }[]): Advisory[] {
  const prefixed = blocks.length > 1;
  const seen = new Set<string>();
  const all: Advisory[] = [];
  for (const block of blocks) {
    for (const warning of block.analysis?.warnings ?? []) {
      const severity = severityOf(warning.severity);
      const message = prefixed ? `${block.title ?? CIRCUIT_TITLES[block.circuit]}: ${warning.message}` : warning.message;
      const key = `${severity}|${message}`;
      if (seen.has(key)) continue;
      seen.add(key);
      all.push({ severity, message, code: warning.code });
    }
  }
  // A stable sort keeps the order of arrival within a severity.
  return all.sort((a, b) => compareSeverity(a.severity, b.severity));
}
