// When the planner asks the engine by itself: the re-plan after a quiet time, which the planner
// page mounts, and the scenario run, which the review and the report mount.
import { useEffect } from "react";
import type { StoreApi } from "zustand";
import { createStore } from "zustand/vanilla";

import { usePlanStore, type PlanStore } from "../planner/plan-store";

export const REPLAN_QUIET_MS = 300;

/** Whether a change waits for its quiet time before the re-plan; signing off waits for it. */
export const replanState = createStore<{ pending: boolean }>(() => ({ pending: false }));

const setPending = (pending: boolean) => {
  if (replanState.getState().pending !== pending) replanState.setState({ pending });
};

type Store = Pick<StoreApi<PlanStore>, "getState" | "getInitialState" | "subscribe">;

/**
 * Runs `runPlan` `quietMs` after the last change of the open plan's levels, gas mixes or config
 * (each change restarts the wait), and once after mounting on an open plan. Returns the unmount.
 */
export function mountReplanTrigger(store: Store, quietMs = REPLAN_QUIET_MS): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const schedule = () => {
    if (timer !== null) clearTimeout(timer);
    setPending(true);
    timer = setTimeout(() => {
      timer = null;
      setPending(false);
      if (store.getState().activePlanId !== null) void store.getState().runPlan();
    }, quietMs);
  };
  if (store.getState().activePlanId !== null) schedule();
  const unsubscribe = store.subscribe((state, previous) => {
    if (state.activePlanId === null) return;
    if (state.levels !== previous.levels || state.gasMixes !== previous.gasMixes || state.config !== previous.config) schedule();
  });
  return () => {
    unsubscribe();
    if (timer !== null) clearTimeout(timer);
    timer = null;
    setPending(false);
  };
}

/** True when the scenarios should be computed: a schedule is held, and no answer, run or failure. */
export function scenarioRunDue(
  state: Pick<PlanStore, "bailoutOutput" | "bailoutLoading" | "bailoutError" | "plannerSteps">,
): boolean {
  return state.bailoutOutput === null && !state.bailoutLoading && state.bailoutError === null && state.plannerSteps.length > 0;
}

/** Runs `runBailout` whenever it is due while mounted. Returns the unmount. */
export function mountScenarioTrigger(store: Store): () => void {
  const check = (state: PlanStore) => {
    if (scenarioRunDue(state)) void state.runBailout();
  };
  const unsubscribe = store.subscribe(check);
  check(store.getState());
  return unsubscribe;
}

/** The planner page's re-plan while it is shown. */
export function useReplanTrigger(store: Store = usePlanStore): void {
  useEffect(() => mountReplanTrigger(store), [store]);
}

/** The scenario run while the review step or the report is shown. */
export function useScenarioTrigger(store: Store = usePlanStore): void {
  useEffect(() => mountScenarioTrigger(store), [store]);
}
