// The analyses behind one circuit block: the MOD lookup when needed, then the mix at its depth.
import type { AnalysisResult } from "../engine-types";
import type { PlanGasMix } from "../plan-model";
import { useDebouncedEngineCall } from "./engine-call";
import {
  analysisInput,
  circuitTitle,
  circuitPpO2Limit,
  evaluationDepth,
  needsModLookup,
  type Circuit,
  type EvaluationDepth,
  type GasConditions,
} from "./gas-evaluation";

export interface CircuitBlockState {
  circuit: Circuit;
  title: string;
  limitBar: number;
  depth: EvaluationDepth | null;
  /** The analysis at the block's depth; possibly an older one while `stale`. */
  analysis: AnalysisResult | null;
  pending: boolean;
  /** The failure of the latest analysis. */
  error: string | null;
  /** `analysis` is not the answer to the current form. */
  stale: boolean;
}

/** The block of a circuit; `enabled` false calls nothing (hooks keep their order for unused circuits). */
export function useCircuitBlock(mix: Partial<PlanGasMix>, circuit: Circuit, conditions: GasConditions, enabled = true): CircuitBlockState {
  const o2 = typeof mix.o2 === "number" && Number.isFinite(mix.o2) ? mix.o2 : 0;
  const he = typeof mix.he === "number" && Number.isFinite(mix.he) ? mix.he : 0;
  const limitBar = circuitPpO2Limit(mix, circuit);
  const planDepth = conditions.planMaxDepthM > 0 ? conditions.planMaxDepthM : 0;
  const lookupArgs = enabled && needsModLookup(mix, circuit, conditions.planMaxDepthM) ? { input: analysisInput(o2, he, planDepth, limitBar, conditions) } : null;
  const lookup = useDebouncedEngineCall<AnalysisResult>("analyze_gas", lookupArgs);
  const depth = evaluationDepth(mix, circuit, conditions.planMaxDepthM, lookupArgs && lookup.fresh ? lookup.data : null);
  const atDepthArgs = enabled && depth ? { input: analysisInput(o2, he, depth.depthM, limitBar, conditions) } : null;
  // The lookup already answered for its own depth; no second call for the same question.
  const sameAsLookup = lookupArgs !== null && atDepthArgs !== null && JSON.stringify(lookupArgs) === JSON.stringify(atDepthArgs);
  const atDepth = useDebouncedEngineCall<AnalysisResult>("analyze_gas", sameAsLookup ? null : atDepthArgs);
  const shown = sameAsLookup ? lookup : atDepth;
  const error = lookupArgs && lookup.error ? lookup.error : shown.error;
  return {
    circuit,
    title: circuitTitle(circuit, mix.useType),
    limitBar,
    depth,
    analysis: shown.data,
    pending: depth === null ? lookup.pending : shown.pending,
    error,
    stale: !shown.fresh,
  };
}
