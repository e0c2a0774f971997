// Creating a plan (details, then the optional invitations when online) and editing a plan's details,
// with the planner screen that hosts their dialogs around the planner page.
import { useCallback } from "react";
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";

import { isOnline } from "../shell/connectivity";
import { planPath } from "../shell/routes";
import { InviteTeamDialog } from "./invite-team-dialog";
import { NewPlanDialog } from "./new-plan-dialog";
import { detailsOfPlan, type NewPlanDetails } from "./plan-details";
import type { PlanInvitee, PlanRecord } from "./plan-model";
import { createPlanOnService, currentPlanSession } from "./plan-session";
import { usePlanStore } from "./plan-store";
import { PlannerPage } from "./planner-page";
import { lookupUser } from "./user-lookup";

interface PlanDialogsState {
  mode: "create" | "edit" | null;
  step: "details" | "invite";
  /** The details typed so far (create), or the plan's details (edit). */
  details: NewPlanDetails | undefined;
}

export const planDialogs = createStore<PlanDialogsState>(() => ({ mode: null, step: "details", details: undefined }));

/** Opens the details dialog in create mode ("New plan"). */
export function openNewPlan(): void {
  planDialogs.setState({ mode: "create", step: "details", details: undefined });
}

/** Opens the details dialog in edit mode for the open plan ("Edit plan details"). */
export function openEditDetails(): void {
  const state = usePlanStore.getState();
  if (state.planMeta === null) return;
  planDialogs.setState({ mode: "edit", step: "details", details: detailsOfPlan(state.planMeta, state.config) });
}

function closeDialogs(): void {
  planDialogs.setState({ mode: null, step: "details", details: undefined });
}

/**
 * Creates the plan on the device, opens it at its route and, signed in, creates it once on the
 * service with its invitations; a failure there leaves the plan on the device, pending.
 */
export function createPlanWithDetails(details: NewPlanDetails, invitees: PlanInvitee[], navigate: (path: string) => void): PlanRecord {
  const plan = usePlanStore.getState().createPlan(
    { name: details.name, date: details.date, time: details.time, location: details.location, invitees },
    { ccrMode: details.ccrMode, surfaceIntervalOverrideMin: details.surfaceIntervalOverrideMin },
  );
  navigate(planPath(plan.id));
  if (currentPlanSession()?.token) {
    void createPlanOnService(
      plan,
      invitees.map((invitee) => ({ email: invitee.email, role: invitee.role })),
    );
  }
  return plan;
}

/** Saves edited details into the open plan: meta fields replaced, mode and interval as a config patch. */
export function saveEditedDetails(details: NewPlanDetails): void {
  const state = usePlanStore.getState();
  if (state.planMeta === null) return;
  state.setPlanMeta(
    { ...state.planMeta, name: details.name, date: details.date, time: details.time, location: details.location },
    { ccrMode: details.ccrMode, surfaceIntervalOverrideMin: details.surfaceIntervalOverrideMin },
  );
}

const searchUser = (email: string) => lookupUser(email, currentPlanSession()?.token ?? null);

/** The create and edit dialogs; mounted once beside the planner page. */
export function PlanDialogs({ navigate }: { navigate(path: string, options?: { replace?: boolean }): void }) {
  const { mode, step, details } = useStore(planDialogs);
  const next = (entered: NewPlanDetails) => {
    if (mode === "edit") {
      saveEditedDetails(entered);
      closeDialogs();
      return;
    }
    if (!isOnline()) {
      createPlanWithDetails(entered, [], navigate);
      closeDialogs();
      return;
    }
    planDialogs.setState({ step: "invite", details: entered });
  };
  return (
    <>
      <NewPlanDialog
        open={mode !== null && step === "details"}
        mode={mode ?? "create"}
        initial={details}
        onNext={next}
        onClose={closeDialogs}
      />
      <InviteTeamDialog
        open={mode === "create" && step === "invite"}
        searchUser={searchUser}
        askRoles
        onBack={() => planDialogs.setState({ step: "details" })}
        onConfirm={(invitees) => {
          if (details) createPlanWithDetails(details, invitees, navigate);
          closeDialogs();
        }}
        onClose={closeDialogs}
      />
    </>
  );
}

/** The planner page with its dialogs: what the plans route shows. */
export function PlannerScreen({ navigate }: { navigate(path: string, options?: { replace?: boolean }): void }) {
  const go = useCallback((path: string) => navigate(path), [navigate]);
  return (
    <>
      <PlannerPage onNewPlan={openNewPlan} onEditDetails={openEditDetails} />
      <PlanDialogs navigate={go} />
    </>
  );
}
