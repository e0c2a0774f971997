// The review's Tissues tab: the header naming the model and its limit, and the main plan's or the
// focused scenario's saturation graph, or the message saying why there is none.
import { useStore } from "zustand";

import { Loader } from "../common-ui/loader";
import { isDesktopShell } from "../shell/api";
import { useOnline } from "../shell/connectivity";
import { displayedPlannerSteps, displayedSummary } from "./plan-results";
import { registerReviewTab, type ReviewStore } from "./review-tabs";
import { tissueColumns } from "./tissue-columns";
import { TissueGraph } from "./tissue-graph";
import { useShownPlan } from "./shown-plan";
import { modelDisplayName, tissueHeader, tissueLimitKind, tissuePanelState } from "./tissue-panel";

export function TissuesView({ store }: { store: ReviewStore }) {
  const rows = useStore(store, displayedPlannerSteps);
  const summary = useStore(store, displayedSummary);
  const config = useStore(store, (state) => state.config);
  const scenarioTissues = useStore(store, (state) => state.scenarioTissues);
  const scenarioLoading = useStore(store, (state) => state.scenarioTissuesLoading);
  const scenarioError = useStore(store, (state) => state.scenarioTissuesError);
  const online = useOnline();
  const { focused, summary: shownSummary } = useShownPlan(store);
  const limit = tissueLimitKind(config);
  const mainColumns = (rows[0]?.tissues ?? []).length > 0 ? tissueColumns(rows) : [];
  const scenarioColumns = focused && scenarioTissues?.scenarioId === focused.id ? tissueColumns(scenarioTissues.steps as never) : undefined;
  const state = tissuePanelState({
    focusedLabel: focused?.label ?? null,
    unresolvable: shownSummary?.unresolvable ?? null,
    mainColumns,
    scenarioColumns,
    scenarioLoading,
    scenarioError,
    online,
    computedLocally: isDesktopShell(),
    algorithmName: modelDisplayName(config),
    planComputed: rows.length > 0 || summary !== null,
  });
  return (
    <div className="tissues-view">
      <p className="tissues-view__header">{tissueHeader(config)}</p>
      {state.columns ? (
        <TissueGraph
          columns={state.columns}
          limit={limit}
          gfLow={limit === "gf" ? config.gfLow : undefined}
          gfHigh={limit === "gf" ? config.gfHigh : undefined}
        />
      ) : state.loading ? (
        <Loader label={state.message ?? undefined} />
      ) : (
        <p className="tissues-view__message">{state.message}</p>
      )}
    </div>
  );
}

registerReviewTab({
  id: "tissues",
  label: "Tissue Saturation",
  narrowLabel: "Tissues",
  render: ({ store }) => <TissuesView store={store} />,
});
