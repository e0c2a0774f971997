// The review's Gas tab: the breathing rates, then the shown plan's requirement and cylinder cards.
import { useStore } from "zustand";

import { breathingRateLine, DEFAULT_GAS_EMPTY_MESSAGE } from "./gas-ledger";
import { ReviewGasCards } from "./gas-ledger-view";
import { displayedSummary } from "./plan-results";
import { registerReviewTab, type ReviewStore } from "./review-tabs";
import { useShownPlan } from "./shown-plan";

export function GasView({ store }: { store: ReviewStore }) {
  const { focused, summary, rebreather } = useShownPlan(store);
  const loopSummary = useStore(store, displayedSummary);
  const gasMixes = useStore(store, (state) => state.gasMixes);
  const config = useStore(store, (state) => state.config);
  const rates = breathingRateLine(config, rebreather, focused !== null);
  return (
    <div className="gas-view">
      <p className="gas-view__rates">
        {rates.map((rate) => (
          <span key={rate} className="gas-view__rate">
            {rate}
          </span>
        ))}
      </p>
      <ReviewGasCards
        rebreather={rebreather}
        scenarioSummary={focused ? summary : null}
        loopSummary={loopSummary}
        gasMixes={gasMixes}
        lostGasIndices={focused?.lostGasIndices ?? []}
        emptyMessage={summary?.unresolvable ? summary.unresolvable.detail : DEFAULT_GAS_EMPTY_MESSAGE}
      />
    </div>
  );
}

registerReviewTab({
  id: "gas",
  label: "Gas Consumption",
  narrowLabel: "Gas",
  render: ({ store }) => <GasView store={store} />,
});
