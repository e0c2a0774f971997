// What the app shell mounts of the planner: plan sync following the auth store from the first
// sign-in, the plans route watcher, the "Plans" side panel, the planner route page, the status
// strip's delete notice and the open plan's name for the title.
import { useCallback, useEffect } from "react";
import { useLocation, useNavigate } from "react-router";
import { useStore } from "zustand";

import { PlanInputsProvider, PlanSections, planAccess, useReviewGating } from "./inputs";
import { ReviewBody } from "../results/review";
import "../results/finalize-step";
import "../report/finalize-report-actions";
import { useNarrowScreen } from "./narrow-screen";
import { PlannerScreen } from "./plan-creation";
import { planDisplayName } from "./plan-model";
import { usePlanRouteSync } from "./plan-route-sync";
import { dismissPlanNotice, planSyncState, startPlanSync, type AuthSource, type PlanSyncHandle } from "./plan-session";
import { usePlanStore } from "./plan-store";
import { registerStepBody, setLiveBlockReason } from "./planner-slots";
import { PlansSidePanel } from "./plans-panel";

let started: PlanSyncHandle | null = null;

/** Starts plan sync once for the page's lifetime; it then follows every sign-in and sign-out itself. */
export function ensurePlanSync(auth: AuthSource): void {
  if (!started) started = startPlanSync({ auth });
}

/** The shell's session effect for plans. */
export function plansSessionEffect(auth: AuthSource) {
  return { name: "plans", onSignedIn: () => ensurePlanSync(auth) };
}

function useRouterNavigate() {
  const navigate = useNavigate();
  return useCallback((path: string, options?: { replace?: boolean }) => navigate(path, { replace: options?.replace === true }), [navigate]);
}

/** Keeps "/plans/{id}" and the open plan in step; mounted once by the shell. */
export function usePlansRouteWatcher(options: { sharedPlanShown?: boolean } = {}): void {
  const path = useLocation().pathname;
  const navigate = useRouterNavigate();
  const narrow = useNarrowScreen();
  usePlanRouteSync({ path, navigate, isWide: !narrow, sharedPlanShown: options.sharedPlanShown ?? false });
}

/** The Plan step: the input sections, read-only for a plan someone else owns. */
export function PlanStepBody() {
  const record = usePlanStore((state) => state.plans.find((plan) => plan.id === state.activePlanId));
  const maxDepth = record?.summary?.maxDepthM;
  const access = planAccess(record);
  return (
    <PlanInputsProvider
      value={{ ...access, computedMaxDepthM: typeof maxDepth === "number" && Number.isFinite(maxDepth) ? maxDepth : null, gfSolverOutput: null }}
    >
      <PlanSections />
    </PlanInputsProvider>
  );
}

registerStepBody("plan", PlanStepBody);
registerStepBody("review", () => <ReviewBody />);

/** Keeps the step control's reason in step with the gas-set gating of the open plan. */
function ReviewGatingReason() {
  const { reason } = useReviewGating();
  useEffect(() => setLiveBlockReason(reason), [reason]);
  useEffect(() => () => setLiveBlockReason(null), []);
  return null;
}

/** The page of "/plans" and "/plans/{id}". */
export function PlannerRoutePage() {
  const navigate = useRouterNavigate();
  return (
    <>
      <ReviewGatingReason />
      <PlannerScreen navigate={navigate} />
    </>
  );
}

/** The content of the "Plans" side panel (and the phone's plans page). */
export function PlansPanelContent() {
  const navigate = useRouterNavigate();
  return <PlansSidePanel navigate={navigate} />;
}

/** The status strip's plan notice: whether it shows, and its dismissal. */
export function usePlanDeleteNotice(): { deleteNotice: boolean; onDismissDeleteNotice: () => void } {
  const notice = useStore(planSyncState, (state) => state.notice);
  return { deleteNotice: notice !== null, onDismissDeleteNotice: dismissPlanNotice };
}

/** The open plan's name, for the page title. */
export function useOpenPlanName(): string | undefined {
  const meta = usePlanStore((state) => state.planMeta);
  return meta ? planDisplayName(meta) : undefined;
}
