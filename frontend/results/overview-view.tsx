// The review's Overview tab: the plan's profile with its key figures, and the full-window graph.
import { useState } from "react";
import { useStore } from "zustand";

import { HeaderActionButton } from "../common-ui/button";
import { Modal } from "../common-ui/modal";
import { DiveProfileChart } from "./dive-profile-chart";
import { planGasColours } from "./gas-colours";
import { KeyFigureStrip } from "./key-figure-strip";
import { displayedDiveSteps, displayedSummary } from "./plan-results";
import { registerReviewTab, type ReviewStore } from "./review-tabs";
import { UnresolvableCard } from "./unresolvable-card";

export function OverviewView({ store }: { store: ReviewStore }) {
  const steps = useStore(store, displayedDiveSteps);
  const summary = useStore(store, displayedSummary);
  const loading = useStore(store, (state) => state.planLoading);
  const gasMixes = useStore(store, (state) => state.gasMixes);
  const [expanded, setExpanded] = useState(false);
  const gasColors = planGasColours(gasMixes);
  const isDemo = steps.length === 0 && !loading;
  const chart = (animate: boolean) => (
    <DiveProfileChart
      steps={steps.length > 0 ? steps : undefined}
      gasColors={gasColors}
      secondsPerMinute={0.1}
      sampleRateMinutes={10 / 60}
      initialZoom="fit"
      showMaxDepth
      animate={animate}
    />
  );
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
        <UnresolvableCard title="This plan" unresolvable={summary.unresolvable} />
      ) : (
        <div className="overview-view__chart">
          {isDemo ? <span className="result-pill overview-view__demo">Demo</span> : null}
          {chart(true)}
        </div>
      )}
      <KeyFigureStrip summary={summary} />
      <Modal open={expanded} onClose={() => setExpanded(false)} title="Dive Profile" size="xl" className="modal--full-window">
        {summary?.unresolvable ? <UnresolvableCard title="This plan" unresolvable={summary.unresolvable} /> : chart(false)}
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
