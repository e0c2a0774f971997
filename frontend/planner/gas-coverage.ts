// Whether the plan carries a gas that is breathable at its deepest point, asked of the engine's
// gas-set check after a quiet time. Only edits that can change the answer re-run it.
import { useEffect, useRef, useState } from "react";

import type { PlanWarning } from "./engine-types";
import { checkGasSet } from "./engine-calls";
import { circuitLimits, type PlanGasMix, type PlanLevel, type PlannerConfig } from "./plan-model";

export const GAS_COVERAGE_QUIET_MS = 280;
export const NO_BREATHABLE_GAS_CODE = "gasSetNoBreathableAtMaxDepth";

export interface GasCoverage {
  coverageError: string | null;
  /** Every warning of the latest answer, for the review's list; the error above is one of them. */
  warnings: PlanWarning[];
  pending: boolean;
}

type PlanParts = { levels: readonly PlanLevel[]; gasMixes: readonly PlanGasMix[]; config: Partial<PlannerConfig> };

function coverageDepth(levels: readonly PlanLevel[]): number {
  let deepest = 0;
  for (const level of levels) if (Number.isFinite(level.depth) && level.depth > deepest) deepest = level.depth;
  return deepest;
}

/** What the check depends on, as text; null when there is nothing to check. */
export function gasCoverageKey(plan: PlanParts): string | null {
  const depth = coverageDepth(plan.levels);
  if (!(depth > 0) || plan.gasMixes.length === 0) return null;
  const gases = plan.gasMixes.map((mix) => [
    mix.id,
    mix.o2,
    mix.he,
    mix.useType,
    circuitLimits(mix, "oc").maxPpO2Bar,
    circuitLimits(mix, "ccr").maxPpO2Bar,
  ]);
  return JSON.stringify([depth, plan.config.ccrMode === true, gases]);
}

/** The message of the first warning saying no gas is breathable at the maximum depth. */
export function coverageError(warnings: readonly PlanWarning[] | null | undefined): string | null {
  if (!Array.isArray(warnings)) return null;
  return warnings.find((warning) => warning?.code === NO_BREATHABLE_GAS_CODE)?.message ?? null;
}

/**
 * Debounced coverage check: `update` with every edit, `dispose` when the page goes. Only the
 * latest call's answer counts; a failed call counts as no answer.
 */
export class GasCoverageCheck {
  private key: string | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private generation = 0;
  private disposed = false;
  private state: GasCoverage = { coverageError: null, warnings: [], pending: false };

  constructor(
    private readonly onChange: (state: GasCoverage) => void,
    private readonly check: (plan: PlanParts) => Promise<PlanWarning[]> = checkGasSet,
    private readonly quietMs = GAS_COVERAGE_QUIET_MS,
  ) {}

  current(): GasCoverage {
    return this.state;
  }

  update(plan: PlanParts): void {
    if (this.disposed) return;
    const key = gasCoverageKey(plan);
    if (key === this.key) return;
    this.key = key;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    const generation = ++this.generation;
    if (key === null) {
      this.set({ coverageError: null, warnings: [], pending: false });
      return;
    }
    this.set({ ...this.state, pending: true });
    const snapshot: PlanParts = { levels: plan.levels, gasMixes: plan.gasMixes, config: plan.config };
    this.timer = setTimeout(() => {
      this.timer = null;
      const settle = (warnings: PlanWarning[]) => {
        if (this.disposed || generation !== this.generation) return;
        this.set({ coverageError: coverageError(warnings), warnings, pending: false });
      };
      let call: Promise<PlanWarning[]>;
      try {
        call = this.check(snapshot);
      } catch {
        settle([]);
        return;
      }
      call.then((warnings) => settle(Array.isArray(warnings) ? warnings : [])).catch(() => settle([]));
    }, this.quietMs);
  }

  dispose(): void {
    this.disposed = true;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private set(state: GasCoverage): void {
    const sameWarnings = state.warnings === this.state.warnings || JSON.stringify(state.warnings) === JSON.stringify(this.state.warnings);
    if (state.coverageError === this.state.coverageError && state.pending === this.state.pending && sameWarnings) return;
    this.state = state;
    this.onChange(state);
  }
}

/** The coverage check of the open plan, for the Plan step. */
export function useGasCoverageCheck(
  levels: readonly PlanLevel[],
  gasMixes: readonly PlanGasMix[],
  config: Partial<PlannerConfig>,
): GasCoverage {
  const [state, setState] = useState<GasCoverage>({ coverageError: null, warnings: [], pending: false });
  const check = useRef<GasCoverageCheck | null>(null);
  useEffect(() => {
    const controller = new GasCoverageCheck(setState);
    check.current = controller;
    return () => controller.dispose();
  }, []);
  useEffect(() => {
    check.current?.update({ levels, gasMixes, config });
  }, [levels, gasMixes, config]);
  return state;
}

export const gasCoverageCheck = useGasCoverageCheck;
