// A test page: the planner's plans panel and page frame over the plan sync, against the fake
// service, signed in with a session the browser suite seeds (kept in session storage, so that a
// reload signs in again), driven through `window.benthorixPlanner`. "?fixture=course" and
// "?fixture=draft" show fixture state instead: a course with its dives, and an assistant draft.
import "../../common-ui/tokens.css";
import "../../common-ui/ui.css";

import { useCallback, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";

import { Button } from "../../common-ui";
import { connectivityStore, probeService, startConnectivityMonitor } from "../../shell/connectivity";
import { pendingPlanIds } from "../../planner/plan-database";
import type { PanelCourse } from "../../planner/plan-list";
import { deletePlanEverywhere, dismissPlanNotice, planSyncState, startPlanSync, type AuthSnapshot } from "../../planner/plan-session";
import { usePlanStore } from "../../planner/plan-store";
import { defaultPlannerConfig, ensureOverrunDefaults, startProfile } from "../../planner/plan-model";
import { encodePlanPayload } from "../../planner/plan-payload";
import { usePlanRouteSync } from "../../planner/plan-route-sync";
import { PlannerScreen } from "../../planner/plan-creation";
import { TRIMIX_REFERENCE } from "../../results/testdata/plans";
import { PlansSidePanel } from "../../planner/plans-panel";
import { useNarrowScreen } from "../../planner/narrow-screen";

const SESSION_KEY = "benthorix-test.session";
const fixture = new URLSearchParams(location.search).get("fixture");

function storedSession(): AuthSnapshot {
  try {
    const session = JSON.parse(sessionStorage.getItem(SESSION_KEY) ?? "null") as { token: string; user: { id: string } } | null;
    if (session) return { status: "signedIn", token: session.token, user: session.user };
  } catch {
    // Signed out.
  }
  return { status: "signedOut", token: null, user: null };
}

const auth = createStore<AuthSnapshot>(fixture ? () => ({ status: "signedOut", token: null, user: null }) : storedSession);
startConnectivityMonitor();
const sync = startPlanSync({ auth });

const pathStore = createStore<{ path: string }>(() => ({ path: location.pathname.replace(/^\/__test\/planner(\.html)?/, "") || "/plans" }));

function navigate(path: string, options?: { replace?: boolean }) {
  pathStore.setState({ path });
  const url = `${location.pathname}?${new URLSearchParams({ ...Object.fromEntries(new URLSearchParams(location.search)), path })}`;
  if (options?.replace) history.replaceState(null, "", url);
  else history.pushState(null, "", url);
}
const initialPath = new URLSearchParams(location.search).get("path");
if (initialPath) pathStore.setState({ path: initialPath });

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
  /** Asks the service's health at once instead of waiting for the monitor's next probe. */
  probe: () => probeService(),
  ready: () => planSyncState.getState().plansReady,
  path: () => pathStore.getState().path,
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
  /** A stored payload of a new open-circuit plan (or of the reference trimix dive), for seeding the fake service. */
  payloadFor(meta: { name: string; date?: string; time?: string; location?: string }, summary?: unknown, plan: "new" | "trimix" = "new") {
    const start = plan === "trimix" ? TRIMIX_REFERENCE : { ...startProfile([], false), config: defaultPlannerConfig() };
    return encodePlanPayload({
      id: crypto.randomUUID(),
      meta: { date: "", time: "", location: "", invitees: [], ...meta },
      levels: start.levels,
      gasMixes: start.gasMixes,
      config: ensureOverrunDefaults(start.config),
      variations: [],
      ...(summary ? { summary: summary as never } : {}),
    });
  },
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

const day = (offset: number) => {
  const date = new Date(Date.now() + offset * 86_400_000);
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")}`;
};

const fixtureCourses: PanelCourse[] = [
  { id: "c-cave", name: "Cave Diver Level 2", archived: false, relation: "enrolled", startsOn: day(-20), status: "active", students: [], progress: "2 of 3 dives reviewed" },
  { id: "c-tmx", name: "Normoxic Trimix", archived: false, relation: "instructor", startsOn: day(5), status: "draft", students: ["Ann Diver", "Ben Reef"], progress: null },
  { id: "c-inv", name: "Rebreather Crossover", archived: false, relation: "invited", startsOn: day(30), status: "active", students: [], progress: null },
];

function seedFixture() {
  const store = usePlanStore.getState();
  if (fixture === "course") {
    const dives = [
      { name: "Cavern orientation", courseId: "c-cave", seq: 1, date: day(-10) },
      { name: "Main line navigation", courseId: "c-cave", seq: 2, date: day(-5) },
      { name: "Lost line drill", courseId: "c-cave", seq: 3, date: day(2) },
      { name: "Deep air break", courseId: "c-tmx", seq: 1, date: day(6) },
    ];
    for (const dive of dives) {
      const plan = store.createPlan({ name: dive.name, date: dive.date, time: "09:00", location: "", invitees: [] });
      usePlanStore.setState((state) => ({
        plans: state.plans.map((entry) => (entry.id === plan.id ? { ...entry, courseId: dive.courseId, courseSequence: dive.seq, courseName: "" } : entry)),
      }));
    }
    store.createPlan({ name: "Blue Hole reef", date: day(3), time: "10:30", location: "Dahab", invitees: [] });
    usePlanStore.getState().setActivePlan(usePlanStore.getState().plans[1]!.id);
  } else if (fixture === "draft") {
    store.loadFromAI({
      meta: { name: "Zenobia stern 42 m", date: day(4), time: "08:30", location: "Larnaca" },
      levels: [
        { depth: 42, bottomTime: 20, label: "Stern" },
        { depth: 30, bottomTime: 10, label: "Cargo deck" },
      ],
      gasMixes: [
        { o2: 21, he: 35, useType: "bottom" },
        { o2: 50, he: 0, useType: "deco", switchDepth: 21 },
        { o2: 100, he: 0, useType: "deco", switchDepth: 6 },
      ],
      gfLow: 30,
      gfHigh: 80,
    });
  }
}
seedFixture();

function StatusStrip() {
  const notice = useStore(planSyncState, (state) => state.notice);
  const online = useStore(connectivityStore, (state) => state.online);
  if (!notice || !online) return null;
  return (
    <div className="plan-status-notice" role="status">
      <span>{notice.text}</span>
      <Button variant="ghost" small onClick={dismissPlanNotice} aria-label="Dismiss sync message">
        Dismiss
      </Button>
    </div>
  );
}

function Page() {
  const path = useStore(pathStore, (state) => state.path);
  const narrow = useNarrowScreen();
  const go = useCallback(navigate, []);
  usePlanRouteSync({ path, navigate: go, isWide: !narrow });
  const [, rerender] = useState(0);
  useEffect(() => {
    const onPop = () => {
      const next = new URLSearchParams(location.search).get("path");
      if (next) pathStore.setState({ path: next });
      rerender((n) => n + 1);
    };
    window.addEventListener("popstate", onPop);
    return () => window.removeEventListener("popstate", onPop);
  }, []);
  return (
    <div className="planner-test-layout" style={{ display: "flex", flexDirection: narrow ? "column" : "row", minHeight: "100vh", background: "var(--depth-0)" }}>
      <aside aria-label="Plans" style={{ width: narrow ? "auto" : 300, borderRight: "1px solid var(--line)", background: "var(--depth-1)" }}>
        <PlansSidePanel navigate={go} courses={fixture === "course" ? fixtureCourses : []} />
      </aside>
      <main style={{ flex: 1, minWidth: 0, display: "flex", flexDirection: "column" }}>
        <div style={{ flex: 1 }}>
          <PlannerScreen navigate={go} />
        </div>
        <StatusStrip />
      </main>
    </div>
  );
}

createRoot(document.getElementById("root")!).render(<Page />);
document.documentElement.dataset.ready = "true";
