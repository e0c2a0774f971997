// Whether the open plan may move from the Plan step to the Review step, and if not, why.
import type { PlanSummary } from "../engine-types";
import { useGasCoverageCheck } from "../gas-coverage";
import { gasCylinders, type PlanGasMix, type PlanLevel, type PlannerConfig } from "../plan-model";
import { usePlanStore } from "../plan-store";

export const CCR_NEEDS_DILUENT = "CCR mode requires an Onboard Diluent gas to be configured.";
export const OC_NEEDS_BOTTOM_GAS = "Open circuit mode requires a Bottom Gas to be configured.";

/** The breathing-mode rule's reason, or null when the gas set has what the mode needs. */
export function gasSetGap(gasMixes: readonly PlanGasMix[], ccrMode: boolean): string | null {
  if (ccrMode) {
    const hasDiluent = gasMixes.some(
      (mix) => mix.useType !== "CCR Oxygen" && (mix.useType === "Onboard Diluent" || gasCylinders(mix).mount === "onboard"),
    );
    return hasDiluent ? null : CCR_NEEDS_DILUENT;
  }
  return gasMixes.some((mix) => mix.useType === "Bottom Gas") ? null : OC_NEEDS_BOTTOM_GAS;
}

/** The reason the Review step is refused, or null: the mode rule first, then the engine's coverage error. */
export function reviewGatingReason(
  gasMixes: readonly PlanGasMix[],
  config: Pick<PlannerConfig, "ccrMode">,
  coverageError: string | null,
): string | null {
  return gasSetGap(gasMixes, config.ccrMode === true) ?? coverageError ?? null;
}

export interface ReviewGating {
  reason: string | null;
  /** The engine's coverage check has not answered the latest edit yet. */
  pending: boolean;
}

/** The gating of given plan parts, with the debounced coverage check behind it. */
export function useReviewGatingOf(levels: readonly PlanLevel[], gasMixes: readonly PlanGasMix[], config: PlannerConfig): ReviewGating {
  const coverage = useGasCoverageCheck(levels, gasMixes, config);
  return { reason: reviewGatingReason(gasMixes, config, coverage.coverageError), pending: coverage.pending };
}

/** The gating of the open plan: the reason provider of the page's step control. */
export function useReviewGating(): ReviewGating {
  const levels = usePlanStore((state) => state.levels);
  const gasMixes = usePlanStore((state) => state.gasMixes);
  const config = usePlanStore((state) => state.config);
  return useReviewGatingOf(levels, gasMixes, config);
}

/**
 * The engine's refusal of the open plan's inputs (a level past its bounds, say), or null: a failed
 * run's message, or the detail of a summary the engine could not schedule because of its input.
 */
export function inputRefusal(state: { planError: string | null; planSummary: PlanSummary | null }): string | null {
  if (typeof state.planError === "string" && state.planError.trim() !== "") return state.planError;
  const unresolvable = state.planSummary?.unresolvable;
  if (unresolvable?.reason !== "InvalidRequest") return null;
  return typeof unresolvable.detail === "string" && unresolvable.detail.trim() !== "" ? unresolvable.detail : null;
}
