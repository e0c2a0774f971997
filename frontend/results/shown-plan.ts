// What the review views show: the focused scenario's own plan while one is selected, else the main
// plan's displayed values (a variation preview included).
import { useMemo } from "react";
import { useStore } from "zustand";

import type { PlanSummary, RuntimeRow, ScenarioOutput } from "../planner/engine-types";
import { toChartStep, type ChartStep } from "./chart-step";
import { displayedDiveSteps, displayedPlannerSteps, displayedSummary, displayedWarnings, type HeldWarning } from "./plan-results";
import type { ReviewStore } from "./review-tabs";
import { focusScenario, type FocusedScenario } from "./scenarios";

export interface ShownPlan {
  focused: FocusedScenario | null;
  rebreather: boolean;
  diveSteps: ChartStep[];
  plannerSteps: RuntimeRow[];
  summary: PlanSummary | null;
  warnings: HeldWarning[];
}

// A scenario's rows are converted once per answer, not on every render.
const converted = new WeakMap<ScenarioOutput, ChartStep[]>();

export function scenarioChartSteps(output: ScenarioOutput | null | undefined): ChartStep[] {
  if (!output) return [];
  let steps = converted.get(output);
  if (!steps) {
    steps = (Array.isArray(output.steps) ? output.steps : []).map(toChartStep);
    converted.set(output, steps);
  }
  return steps;
}

/** The shown plan of a state, for callers outside React. */
export function shownPlanOf(state: ReturnType<ReviewStore["getState"]>): ShownPlan {
  const rebreather = state.config.ccrMode === true;
  const focused = focusScenario(state.selectedBailoutId, state.bailoutOutput, rebreather);
  return shownFrom(focused, rebreather, {
    diveSteps: displayedDiveSteps(state),
    plannerSteps: displayedPlannerSteps(state),
    summary: displayedSummary(state),
    warnings: displayedWarnings(state),
  });
}

function shownFrom(focused: FocusedScenario | null, rebreather: boolean, main: Omit<ShownPlan, "focused" | "rebreather">): ShownPlan {
  if (!focused) return { focused, rebreather, ...main };
  const output = focused.output;
  return {
    focused,
    rebreather,
    diveSteps: scenarioChartSteps(output),
    plannerSteps: Array.isArray(output?.steps) ? output.steps : [],
    summary: output?.summary ?? null,
    warnings: Array.isArray(output?.warnings) ? output.warnings : [],
  };
}

/** The shown plan, following the store. */
export function useShownPlan(store: ReviewStore): ShownPlan {
  const selectedId = useStore(store, (state) => state.selectedBailoutId);
  const output = useStore(store, (state) => state.bailoutOutput);
  const rebreather = useStore(store, (state) => state.config.ccrMode === true);
  const diveSteps = useStore(store, displayedDiveSteps);
  const plannerSteps = useStore(store, displayedPlannerSteps);
  const summary = useStore(store, displayedSummary);
  const warnings = useStore(store, displayedWarnings);
  const focused = useMemo(() => focusScenario(selectedId, output, rebreather), [selectedId, output, rebreather]);
  return useMemo(
    () => shownFrom(focused, rebreather, { diveSteps, plannerSteps, summary, warnings }),
    [focused, rebreather, diveSteps, plannerSteps, summary, warnings],
  );
}
