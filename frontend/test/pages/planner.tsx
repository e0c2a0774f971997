// A test page: the planner's plan sync against the fake service, signed in with a session the
// browser suite seeds (kept in session storage, so that a reload signs in again), driven through
// `window.benthorixPlanner`.
import "../../common-ui/tokens.css";
import "../../common-ui/ui.css";

import { createRoot } from "react-dom/client";
import { createStore } from "zustand/vanilla";

import { startConnectivityMonitor } from "../../shell/connectivity";
import { pendingPlanIds } from "../../planner/plan-database";
import { deletePlanEverywhere, planSyncState, startPlanSync, type AuthSnapshot } from "../../planner/plan-session";
import { usePlanStore } from "../../planner/plan-store";

const SESSION_KEY = "benthorix-test.session";

function storedSession(): AuthSnapshot {
  try {
    const session = JSON.parse(sessionStorage.getItem(SESSION_KEY) ?? "null") as { token: string; user: { id: string } } | null;
    if (session) return { status: "signedIn", token: session.token, user: session.user };
  } catch {
    // Signed out.
  }
  return { status: "signedOut", token: null, user: null };
}

const auth = createStore<AuthSnapshot>(storedSession);
startConnectivityMonitor();
const sync = startPlanSync({ auth });

const planner = {
  signIn(user: { id: string }, token: string) {
    sessionStorage.setItem(SESSION_KEY, JSON.stringify({ user, token }));
    auth.setState({ status: "signedIn", token, user });
  },
  signOut() {
    sessionStorage.removeItem(SESSION_KEY);
    auth.setState({ status: "signedOut", token: null, user: null });
  },
  idle: () => sync.idle(),
  ready: () => planSyncState.getState().plansReady,
  createPlan(name: string) {
    return usePlanStore.getState().createPlan({ name, date: "", time: "", location: "", invitees: [] }).id;
  },
  open(id: string) {
    usePlanStore.getState().setActivePlan(id);
  },
  rename(name: string) {
    const state = usePlanStore.getState();
    if (state.planMeta) state.setPlanMeta({ ...state.planMeta, name });
  },
  deletePlan: (id: string) => deletePlanEverywhere(id),
  plans: () =>
    usePlanStore.getState().plans.map((plan) => ({
      id: plan.id,
      name: plan.meta.name,
      serverPlanId: plan.serverPlanId ?? null,
      pending: pendingPlanIds.has(plan.id),
    })),
};

declare global {
  interface Window {
    benthorixPlanner: typeof planner;
  }
}
window.benthorixPlanner = planner;

function Page() {
  return <main id="planner-test" />;
}

createRoot(document.getElementById("root")!).render(<Page />);
document.documentElement.dataset.ready = "true";
