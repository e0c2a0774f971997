// The planner header's "Runtime" and "TTS" of the shown plan: on the review step the focused
// scenario's, with the kind of plan they belong to.
import { useStore } from "zustand";

import type { PageMetric } from "../common-ui/page-header";
import { usePlanStore } from "../planner/plan-store";
import type { PlannerStep } from "../planner/planner-slots";
import { compactVitals } from "./key-figures";
import { displayedSummary } from "./plan-results";
import { headerMetrics, shownPlanKind } from "./review-model";
import type { ReviewStore } from "./review-tabs";
import { reviewWarningsStore } from "./review-warnings";
import { useShownPlan } from "./shown-plan";

/** "Runtime" and "TTS" for the planner header; on the review step the shown scenario's, with its kind. */
export function useHeaderMetrics(step: PlannerStep, store: ReviewStore = usePlanStore): PageMetric[] {
  const main = useStore(store, displayedSummary);
  const shown = useShownPlan(store);
  const levels = useStore(store, (state) => state.levels);
  const gasMixes = useStore(store, (state) => state.gasMixes);
  const config = useStore(store, (state) => state.config);
  const planError = useStore(store, (state) => state.planError);
  const coverageError = useStore(reviewWarningsStore, (state) => state.coverageError);
  const onReview = step === "review";
  const vitals = compactVitals({ summary: onReview ? shown.summary : main, levels, gasMixes, config, planError, coverageError });
  return headerMetrics(vitals, onReview ? shownPlanKind(shown.focused?.kind ?? null, config.ccrMode === true) : null).map((metric) => ({
    id: metric.label.startsWith("TTS") ? "tts" : "runtime",
    label: metric.label,
    value: metric.value,
    unit: metric.unit || undefined,
  }));
}
