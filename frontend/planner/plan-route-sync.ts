// Keeps the path "/plans/{id}" and the open plan in agreement: a path id opens its plan (by local or
// server id), an unknown id gives way to "/plans" once the plans are ready, the path follows the
// open plan, and on wide screens the bare "/plans" opens a plan.
import { useEffect, useRef } from "react";
import { useStore } from "zustand";

import { matchRoute, planPath, routeParams, sectionOf } from "../shell/routes";
import { planDisplayStatus, plannedMoment, type PlanRecord } from "./plan-model";
import { planSyncState } from "./plan-session";
import { usePlanStore } from "./plan-store";

export interface PlanRouteInput {
  path: string;
  plans: readonly PlanRecord[];
  activePlanId: string | null;
  plansReady: boolean;
  /** Tablet or desktop: the bare "/plans" lands on a plan. */
  isWide: boolean;
  /** A shared plan's view is shown instead of a plan of the list. */
  sharedPlanShown: boolean;
}

export interface PlanRouteAction {
  /** The local id of the plan to open. */
  activate?: string;
  /** A path to go to in place of the current one. */
  replace?: string;
  /** A path to go to as a new entry. */
  navigate?: string;
}

function planNamed(plans: readonly PlanRecord[], id: string): PlanRecord | undefined {
  return plans.find((plan) => plan.id === id) ?? plans.find((plan) => plan.serverPlanId === id);
}

function names(plan: PlanRecord | undefined, id: string): boolean {
  return plan !== undefined && (plan.id === id || plan.serverPlanId === id);
}

/** The plan the bare "/plans" lands on: the open one, else the most recent one not finalized. */
export function landingPlan(plans: readonly PlanRecord[], activePlanId: string | null, now: Date = new Date()): PlanRecord | undefined {
  const open = plans.find((plan) => plan.id === activePlanId);
  if (open) return open;
  let best: PlanRecord | undefined;
  let bestKey = -Infinity;
  for (const plan of plans) {
    if (planDisplayStatus(plan, now) !== "draft") continue;
    const key = plannedMoment(plan.meta)?.getTime() ?? -Infinity;
    if (best === undefined || key > bestKey) {
      best = plan;
      bestKey = key;
    }
  }
  return best;
}

/** The watcher's memory between two looks at the path and the store. */
export class PlanRouteWatcher {
  private lastPathId: string | undefined;
  private lastActiveId: string | null | undefined;
  private pathResolved = false;

  /** What to do for this look; call again whenever the path, the plans or the ready state change. */
  update(input: PlanRouteInput, now: Date = new Date()): PlanRouteAction {
    const inSection = sectionOf(input.path) === "plans";
    const route = matchRoute(input.path);
    const pathId = route === "plan" ? routeParams(input.path).planId : undefined;
    const active = input.plans.find((plan) => plan.id === input.activePlanId);
    const activeChanged = this.lastActiveId !== undefined && this.lastActiveId !== input.activePlanId;
    if (pathId !== this.lastPathId) this.pathResolved = false;
    this.lastPathId = pathId;
    this.lastActiveId = input.activePlanId;
    if (!inSection) return {};

    if (pathId !== undefined) {
      if (!this.pathResolved) {
        if (names(active, pathId)) {
          this.pathResolved = true;
          return {};
        }
        const wanted = planNamed(input.plans, pathId);
        if (wanted) {
          this.pathResolved = true;
          this.lastActiveId = wanted.id;
          return { activate: wanted.id };
        }
        if (input.plansReady) {
          this.pathResolved = true;
          return { replace: "/plans" };
        }
        return {};
      }
      if (activeChanged && active && !names(active, pathId)) return { navigate: planPath(active.id) };
      if (activeChanged && !active && !planNamed(input.plans, pathId)) return { replace: "/plans" };
      return {};
    }

    if (route === "plans" && input.isWide && input.plansReady && !input.sharedPlanShown) {
      const target = landingPlan(input.plans, input.activePlanId, now);
      if (!target) return {};
      this.lastActiveId = target.id;
      return { replace: planPath(target.id), ...(target.id !== input.activePlanId ? { activate: target.id } : {}) };
    }
    return {};
  }
}

export interface PlanRouteSyncOptions {
  path: string;
  navigate(path: string, options?: { replace?: boolean }): void;
  isWide: boolean;
  sharedPlanShown?: boolean;
}

/** The plans route watcher, mounted by the shell's route watchers. */
export function usePlanRouteSync(options: PlanRouteSyncOptions): void {
  const watcher = useRef(new PlanRouteWatcher());
  const plans = usePlanStore((state) => state.plans);
  const activePlanId = usePlanStore((state) => state.activePlanId);
  const plansReady = useStore(planSyncState, (state) => state.plansReady);
  const { path, navigate, isWide, sharedPlanShown = false } = options;
  useEffect(() => {
    const action = watcher.current.update({ path, plans, activePlanId, plansReady, isWide, sharedPlanShown });
    if (action.activate) usePlanStore.getState().setActivePlan(action.activate);
    if (action.replace) navigate(action.replace, { replace: true });
    else if (action.navigate) navigate(action.navigate);
  }, [path, plans, activePlanId, plansReady, isWide, sharedPlanShown, navigate]);
}

/** Named as the shell's route watchers are. */
export const planRouteSync = usePlanRouteSync;
