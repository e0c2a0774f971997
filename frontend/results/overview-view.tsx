// The review's Overview tab: the shown plan's profile with its key figures, and the full-window
// graph. A focused scenario is drawn complete at once, its loop stretches in high contrast, with its
// bail point, counter-diffusion markers and any stretch on which the loop is only assumed.
import { useMemo, useState } from "react";
import { useStore } from "zustand";

import { Button, HeaderActionButton } from "../common-ui/button";
import { Modal } from "../common-ui/modal";
import { DiveProfileChart } from "./dive-profile-chart";
import { planGasColours } from "./gas-colours";
import { KeyFigureStrip } from "./key-figure-strip";
import { registerReviewTab, type ReviewStore } from "./review-tabs";
import { loopAssumedSpan, noFullProfileText, NO_PROFILE_STEPS_TEXT, scenarioWarningMarkers } from "./scenarios";
import { useShownPlan } from "./shown-plan";
import { SeriesCardView } from "./series-card";
import { UnresolvableCard } from "./unresolvable-card";

/** Closed-circuit runs of a focused scenario are stroked with this style variable. */
export const SCENARIO_CC_STROKE_VAR = "--chart-overlay-ink";

export const NOT_COMPUTED_TITLE = "Not computed yet";
export const NOT_COMPUTED_TEXT = "This plan's profile has not been computed yet.";
export const RUN_PLAN_LABEL = "Run plan";

/** In place of a chart while the plan has no computed profile: never a profile that is not this plan's. */
function NotComputed({ store, loading }: { store: ReviewStore; loading: boolean }) {
  return (
    <div className="overview-view__pending" role="status">
      <strong className="overview-view__pending-title">{loading ? "Computing dive plan…" : NOT_COMPUTED_TITLE}</strong>
      {loading ? null : (
        <>
          <p className="overview-view__pending-text">{NOT_COMPUTED_TEXT}</p>
          <Button variant="primary" small onClick={() => void store.getState().runPlan()}>
            {RUN_PLAN_LABEL}
          </Button>
        </>
      )}
    </div>
  );
}

export function OverviewView({ store }: { store: ReviewStore }) {
  const { focused, diveSteps: steps, summary } = useShownPlan(store);
  const loading = useStore(store, (state) => state.planLoading);
  const gasMixes = useStore(store, (state) => state.gasMixes);
  const [expanded, setExpanded] = useState(false);
  const gasColors = useMemo(() => planGasColours(gasMixes), [gasMixes]);
  const scenario = useMemo(
    () =>
      focused
        ? {
            ccStrokeVar: SCENARIO_CC_STROKE_VAR,
            bailoutAtMin: focused.bailoutAtMin ?? undefined,
            warningMarkers: scenarioWarningMarkers(focused.output?.warnings),
            assumedSpan: loopAssumedSpan(focused) ?? undefined,
          }
        : {},
    [focused],
  );
  const notComputed = !focused && steps.length === 0;
  const title = focused?.label ?? "This plan";
  const chart = (animate: boolean) => (
    <DiveProfileChart
      steps={steps}
      gasColors={gasColors}
      secondsPerMinute={0.1}
      sampleRateMinutes={10 / 60}
      initialZoom="fit"
      showMaxDepth
      animate={animate && !focused}
      {...scenario}
    />
  );
  const noSteps = focused !== null && steps.length === 0;
  return (
    <div className="overview-view">
      <div className="overview-view__bar">
        <ul className="overview-view__legend">
          <li className="overview-view__legend-item overview-view__legend-item--depth">Depth</li>
          <li className="overview-view__legend-item overview-view__legend-item--ceiling">Deco ceiling</li>
        </ul>
        <HeaderActionButton icon="expand" label="Expand graph" onClick={() => setExpanded(true)} />
      </div>
      {summary?.unresolvable ? (
        <UnresolvableCard title={title} unresolvable={summary.unresolvable} />
      ) : noSteps ? (
        <p className="scenario-empty">{NO_PROFILE_STEPS_TEXT}</p>
      ) : notComputed ? (
        <NotComputed store={store} loading={loading} />
      ) : (
        <div className="overview-view__chart">{chart(true)}</div>
      )}
      <KeyFigureStrip summary={summary} />
      {focused ? null : <SeriesCardView store={store} />}
      <Modal open={expanded} onClose={() => setExpanded(false)} title="Dive Profile" size="xl" className="modal--full-window">
        {summary?.unresolvable ? (
          <UnresolvableCard title={title} unresolvable={summary.unresolvable} />
        ) : noSteps ? (
          <p className="scenario-empty">{noFullProfileText(focused.label)}</p>
        ) : notComputed ? (
          <NotComputed store={store} loading={loading} />
        ) : (
          chart(false)
        )}
      </Modal>
    </div>
  );
}

registerReviewTab({
  id: "overview",
  label: "Overview",
  narrowLabel: "Graph",
  render: ({ store }) => <OverviewView store={store} />,
});
