// The places where other parts of the interface plug into the planner's frame: the header's
// actions, the bodies of the three steps, the reasons that block leaving the Plan step, and the
// shared-plan view that opens the panel's "server:" rows. Nothing is shown for a slot nobody fills.
import type { ComponentType } from "react";
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";

import type { PlanRecord } from "./plan-model";
import type { PlanStore } from "./plan-store";

export type PlannerStep = "plan" | "review" | "save";

export type HeaderActionId = "share" | "operation" | "assistant";

/** The header actions' texts: label, title, and the title while offline (each is disabled offline). */
export const HEADER_ACTION_TEXTS: Record<HeaderActionId, { label: string; title: string; offlineTitle: string }> = {
  share: { label: "Share", title: "Invite your dive team and manage access", offlineTitle: "Sharing needs an internet connection" },
  operation: {
    label: "Operation",
    title: "Dive operation: entry points, roles, kit and objectives",
    offlineTitle: "The dive operation needs an internet connection",
  },
  assistant: { label: "Assistant", title: "Ask the assistant about this plan", offlineTitle: "The assistant needs an internet connection" },
};

export const HEADER_ACTION_ORDER: readonly HeaderActionId[] = ["share", "operation", "assistant"];

export interface HeaderAction {
  id: HeaderActionId;
  onClick(plan: PlanRecord): void;
}

/** The view of a plan shared with the user, opened from the panel's "server:" rows. */
export interface SharedPlanView {
  open(serverPlanId: string): void;
  close(): void;
  /** The server id of the shared plan shown, or null. */
  shownId(): string | null;
}

/** What a step's body may do with the page: move to another step. */
export interface StepBodyProps {
  goTo(step: PlannerStep): void;
}

/** A header part another area draws for the open plan (the warnings button, the run figures). */
export type HeaderWidget = ComponentType<{ step: PlannerStep }>;

/** Why the diver cannot move on from the Plan step, or null. Read from the plan store's state. */
export type StepBlockReason = (state: PlanStore) => string | null;

export interface PlannerSlots {
  headerActions: Partial<Record<HeaderActionId, HeaderAction>>;
  stepBodies: Partial<Record<PlannerStep, ComponentType<StepBodyProps>>>;
  headerWidgets: HeaderWidget[];
  blockReasons: StepBlockReason[];
  /** A reason a mounted component keeps up to date (the gas-set gating and its engine check). */
  liveBlockReason: string | null;
  sharedPlans: SharedPlanView | null;
  /** Changes when the shown shared plan changes, so that the panel marks its row. */
  sharedShownId: string | null;
}

export const plannerSlots = createStore<PlannerSlots>(() => ({
  headerActions: {},
  stepBodies: {},
  headerWidgets: [],
  blockReasons: [],
  liveBlockReason: null,
  sharedPlans: null,
  sharedShownId: null,
}));

export function usePlannerSlots<T>(select: (slots: PlannerSlots) => T): T {
  return useStore(plannerSlots, select);
}

/** Mounts a header action; the returned function removes it. */
export function registerHeaderAction(action: HeaderAction): () => void {
  plannerSlots.setState((slots) => ({ headerActions: { ...slots.headerActions, [action.id]: action } }));
  return () =>
    plannerSlots.setState((slots) => {
      if (slots.headerActions[action.id] !== action) return slots;
      const { [action.id]: _gone, ...rest } = slots.headerActions;
      return { headerActions: rest };
    });
}

/** Mounts the body of a step; the returned function removes it. */
export function registerStepBody(step: PlannerStep, body: ComponentType<StepBodyProps>): () => void {
  plannerSlots.setState((slots) => ({ stepBodies: { ...slots.stepBodies, [step]: body } }));
  return () =>
    plannerSlots.setState((slots) => {
      if (slots.stepBodies[step] !== body) return slots;
      const { [step]: _gone, ...rest } = slots.stepBodies;
      return { stepBodies: rest };
    });
}

/** Adds a header part, drawn in the order of registration; the returned function removes it. */
export function registerHeaderWidget(widget: HeaderWidget): () => void {
  plannerSlots.setState((slots) => ({ headerWidgets: [...slots.headerWidgets, widget] }));
  return () => plannerSlots.setState((slots) => ({ headerWidgets: slots.headerWidgets.filter((entry) => entry !== widget) }));
}

/** Adds a reason that blocks the steps after "Plan"; the first non-null one is shown. */
export function registerStepBlockReason(reason: StepBlockReason): () => void {
  plannerSlots.setState((slots) => ({ blockReasons: [...slots.blockReasons, reason] }));
  return () => plannerSlots.setState((slots) => ({ blockReasons: slots.blockReasons.filter((entry) => entry !== reason) }));
}

/** Sets the reason a mounted component keeps up to date; null when it has none. */
export function setLiveBlockReason(reason: string | null): void {
  if (plannerSlots.getState().liveBlockReason !== reason) plannerSlots.setState({ liveBlockReason: reason });
}

/** Makes the panel list the plans shared with the user, opened in `view`. */
export function registerSharedPlans(view: SharedPlanView): () => void {
  plannerSlots.setState({ sharedPlans: view, sharedShownId: view.shownId() });
  return () =>
    plannerSlots.setState((slots) => (slots.sharedPlans === view ? { sharedPlans: null, sharedShownId: null } : slots));
}

/** The shared-plan view tells which shared plan it shows (null when closed). */
export function setSharedPlanShown(serverPlanId: string | null): void {
  plannerSlots.setState({ sharedShownId: serverPlanId });
}
