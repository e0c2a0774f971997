// The finalize step's action slot: the report and the PDF export mount their buttons here, before
// the step's own sign-off button, with an optional line under the actions.
import type { ComponentType } from "react";
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";

import type { ReadinessRow } from "./review-model";
import type { ReviewStore } from "./review-tabs";

export interface FinalizeActionProps {
  store: ReviewStore;
  /** Why the plan's schedule cannot be used now, or null. */
  blockReason: string | null;
  /** The team's readiness; given only when the plan has more than one member. */
  teamRows: readonly ReadinessRow[] | null;
}

export interface FinalizeAction {
  id: string;
  Action: ComponentType<FinalizeActionProps>;
  /** A line under the actions (an export's failure). */
  Below?: ComponentType<FinalizeActionProps>;
}

const actions = createStore<{ list: FinalizeAction[] }>(() => ({ list: [] }));

/** Mounts an action (replacing one of the same id), in the order of registration; returns its removal. */
export function registerFinalizeAction(action: FinalizeAction): () => void {
  actions.setState(({ list }) => {
    const at = list.findIndex((entry) => entry.id === action.id);
    return { list: at < 0 ? [...list, action] : list.map((entry, index) => (index === at ? action : entry)) };
  });
  return () => actions.setState(({ list }) => ({ list: list.filter((entry) => entry !== action) }));
}

export function useFinalizeActions(): FinalizeAction[] {
  return useStore(actions, (state) => state.list);
}
