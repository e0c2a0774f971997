// The order the Gases section lists gases in; display only, the plan keeps its own order.
import { circuitLimits, gasCircuits, type PlanGasMix } from "../plan-model";

function group(mix: PlanGasMix): number {
  const circuits = gasCircuits(mix);
  if (circuits.ccr && !circuits.oc) return 0;
  if (circuits.oc && !circuits.ccr) return 1;
  return 2;
}

function switchDepth(mix: PlanGasMix, groupIndex: number): number {
  const depth = circuitLimits(mix, groupIndex === 1 ? "oc" : "ccr").switchDepthM;
  // A gas without a switch depth counts as deepest.
  return typeof depth === "number" && Number.isFinite(depth) ? depth : Number.POSITIVE_INFINITY;
}

/** Loop-only gases, then open-circuit only, then both; "CCR Oxygen" first, then deepest switch first. */
export function gasDisplayOrder<T extends PlanGasMix>(mixes: readonly T[]): T[] {
  return mixes
    .map((mix, index) => ({ mix, index, group: group(mix) }))
    .sort((a, b) => {
      if (a.group !== b.group) return a.group - b.group;
      const aOxygen = a.mix.useType === "CCR Oxygen" ? 0 : 1;
      const bOxygen = b.mix.useType === "CCR Oxygen" ? 0 : 1;
      if (aOxygen !== bOxygen) return aOxygen - bOxygen;
      const depthA = switchDepth(a.mix, a.group);
      const depthB = switchDepth(b.mix, b.group);
      if (depthA !== depthB) return depthB - depthA;
      return a.index - b.index;
    })
    .map((entry) => entry.mix);
}
