// The Review step's body: the planner's failure and progress, the tab strip and the chosen view.
// The planner page frame hosts it; each view's tab is registered by the view itself.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { useStore } from "zustand";

import { Button } from "../common-ui/button";
import { Loader } from "../common-ui/loader";
import { PopoverMenu } from "../common-ui/popover-menu";
import { TabPanel, Tabs } from "../common-ui/tabs";
import { isKnownAlgorithm } from "../planner/plan-input";
import { usePlanStore } from "../planner/plan-store";
import { useScenarioTrigger } from "./plan-triggers";
import { LoopAssumedNote, ScenarioRail } from "./scenario-picker";
import {
  availableReviewTabs,
  defaultReviewTab,
  MORE_TAB_ID,
  NARROW_MAX_WIDTH_PX,
  reviewTabStrip,
  reviewTabsVersion,
  subscribeReviewTabs,
  type ReviewStore,
  type ReviewTabId,
} from "./review-tabs";
import "./analysis-views";
import "./gas-view";
import "./overview-view";
import "./tissues-view";
import "./schedule-view";
import "./settings-view";
import { PlanVerdictLine } from "./review-warnings";
import "./results.css";

const NARROW_QUERY = `(max-width: ${NARROW_MAX_WIDTH_PX}px)`;

function isNarrow(): boolean {
  if (typeof window === "undefined") return false;
  if (typeof window.matchMedia === "function") return window.matchMedia(NARROW_QUERY).matches;
  return window.innerWidth <= NARROW_MAX_WIDTH_PX;
}

/** True while the window is at most 768 px wide. */
export function useNarrowScreen(): boolean {
  const [narrow, setNarrow] = useState(isNarrow);
  useEffect(() => {
    const update = () => setNarrow(isNarrow());
    const query = typeof window.matchMedia === "function" ? window.matchMedia(NARROW_QUERY) : null;
    query?.addEventListener?.("change", update);
    window.addEventListener("resize", update);
    update();
    return () => {
      query?.removeEventListener?.("change", update);
      window.removeEventListener("resize", update);
    };
  }, []);
  return narrow;
}

const ID_BASE = "review";
/** The views that show the focused scenario, under the scenario rail. */
const SCENARIO_TABS: readonly ReviewTabId[] = ["overview", "schedule", "gas", "tissues"];

export function ReviewBody({ store = usePlanStore }: { store?: ReviewStore }) {
  useScenarioTrigger(store);
  const narrow = useNarrowScreen();
  useSyncExternalStore(subscribeReviewTabs, reviewTabsVersion);
  const planError = useStore(store, (state) => state.planError);
  const planLoading = useStore(store, (state) => state.planLoading);
  // The page's notice of an unknown algorithm shows this failure with the choice of a known one.
  const algorithmKnown = useStore(store, (state) => isKnownAlgorithm(state.config.algorithm));
  // Which tabs a plan has depends on its config (the analysis tab), read on every change of it.
  useStore(store, (state) => state.config);
  const tabs = availableReviewTabs(store.getState());
  const fallback = defaultReviewTab(tabs, narrow);
  const [chosen, setChosen] = useState<ReviewTabId | null>(null);
  const [moreOpen, setMoreOpen] = useState(false);
  const moreAnchor = useRef<HTMLElement | null>(null);

  const active = chosen !== null && tabs.some((tab) => tab.id === chosen) ? chosen : fallback;
  // A tab that went away (the algorithm changed) gives way to the default one.
  useEffect(() => {
    if (chosen !== null && !tabs.some((tab) => tab.id === chosen)) setChosen(null);
  });

  const { strip, more } = reviewTabStrip(tabs, narrow);
  const stripActive = more.some((tab) => tab.id === active) ? MORE_TAB_ID : (active ?? "");
  const onTab = (id: string) => {
    if (id === MORE_TAB_ID) {
      moreAnchor.current = document.getElementById(`${ID_BASE}-tab-${MORE_TAB_ID}`);
      setMoreOpen(true);
      return;
    }
    setChosen(id as ReviewTabId);
  };
  const shown = tabs.find((tab) => tab.id === active);

  return (
    <div className="review-body">
      {planError !== null && algorithmKnown ? (
        <div className="review-banner review-banner--error" role="alert">
          <p className="review-banner__text">{`Planner error: ${planError}`}</p>
          <Button variant="secondary" small onClick={() => void store.getState().runPlan()}>
            Retry
          </Button>
        </div>
      ) : null}
      {planLoading ? (
        <div className="review-banner review-banner--loading">
          <Loader className="review-banner__spinner" label="Computing dive plan…" />
        </div>
      ) : null}
      {strip.length > 0 ? <Tabs tabs={strip} active={stripActive} onChange={onTab} idBase={ID_BASE} label="Review views" /> : null}
      <PopoverMenu
        open={moreOpen}
        anchor={moreAnchor.current}
        items={more.map((tab) => ({ id: tab.id, label: tab.label }))}
        selectedId={active}
        label="More review views"
        onSelect={(id) => {
          setMoreOpen(false);
          setChosen(id as ReviewTabId);
        }}
        onClose={() => setMoreOpen(false)}
      />
      {shown ? (
        <TabPanel idBase={ID_BASE} tabIdValue={stripActive} className="review-panel">
          {SCENARIO_TABS.includes(shown.id) ? <ScenarioRail store={store} /> : null}
          {shown.id !== "settings" && shown.id !== "analysis" ? <PlanVerdictLine store={store} /> : null}
          {shown.id !== "settings" && shown.id !== "analysis" ? <LoopAssumedNote store={store} /> : null}
          {shown.render({ store, narrow })}
        </TabPanel>
      ) : null}
    </div>
  );
}
