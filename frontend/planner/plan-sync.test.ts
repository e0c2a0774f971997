import { IDBFactory } from "fake-indexeddb";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createStore } from "zustand/vanilla";

import type { ConnectivityState } from "../shell/connectivity";
import { capturedAnswer } from "../test/engine-answers";
import type { PlanResult } from "./engine-types";
import { createModel } from "../test/fake-service/model.mjs";
import { fakeServiceHandlers } from "../test/fake-service/msw-handlers";
import * as planDb from "./plan-database";
import type { PlanRecord } from "./plan-model";
import { encodePlanPayload } from "./plan-payload";
import { DELETE_NOT_REACHED, planSyncState, startPlanSync, type AuthSnapshot, type PlanSyncHandle } from "./plan-session";
import { createPlanStore } from "./plan-store";
import { planRequestFields } from "./plan-sync";

const model = createModel();
const server = setupServer(...fakeServiceHandlers(model));

interface Sent {
  method: string;
  path: string;
  token: string | null;
  body: Promise<unknown>;
}
let sent: Sent[] = [];

beforeAll(() => {
  server.listen({ onUnhandledRequest: "error" });
  server.events.on("request:start", ({ request }) => {
    const url = new URL(request.url);
    const token = /^Bearer (.+)$/.exec(request.headers.get("authorization") ?? "")?.[1] ?? null;
    const body = request
      .clone()
      .text()
      .then((text) => (text === "" ? undefined : (JSON.parse(text) as unknown)));
    sent.push({ method: request.method, path: url.pathname, token, body });
  });
});
afterAll(() => server.close());

let handles: PlanSyncHandle[] = [];

beforeEach(() => {
  planDb.closePlanDatabase();
  globalThis.indexedDB = new IDBFactory();
  localStorage.clear();
  planDb.pendingPlanIds.clear();
  model.plans.clear();
  sent = [];
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(() => {
  for (const handle of handles) handle.stop();
  handles = [];
  server.resetHandlers();
  vi.restoreAllMocks();
});

const signedOut: AuthSnapshot = { status: "signedOut", token: null, user: null };

function harness() {
  const auth = createStore<AuthSnapshot>(() => signedOut);
  const connectivity = createStore<ConnectivityState>(() => ({ online: true, reason: null, changedAt: 0 }));
  const store = createPlanStore();
  const handle = startPlanSync({ auth, store, connectivity });
  handles.push(handle);
  const signIn = async (user: { id: string }, token: string) => {
    auth.setState({ status: "signedIn", token, user });
    await handle.idle();
  };
  const signOut = () => auth.setState(signedOut);
  const setOnline = (online: boolean) => connectivity.setState({ online, reason: online ? null : "server", changedAt: Date.now() });
  return { auth, store, connectivity, handle, signIn, signOut, setOnline, idle: () => handle.idle() };
}

function account(email: string, firstName: string) {
  return model.seedSession({ email, firstName, lastName: "Diver" });
}

const meta = (name: string) => ({ name, date: "", time: "", location: "", invitees: [] });

/** Cuts the service off: every plan call fails as a network failure would. */
function serviceDown() {
  server.use(http.all("*/api/plans*", () => HttpResponse.error()));
}

/** Holds matching requests until released; `waiting` counts the ones held. */
function hold(method: "patch" | "post" | "delete" | "put", path: string) {
  let release = () => {};
  const gate = new Promise<void>((resolve) => (release = resolve));
  const entry = { waiting: 0, release: () => release() };
  server.use(
    http[method](path, async () => {
      entry.waiting++;
      await gate;
      return undefined;
    }),
  );
  return entry;
}

const requests = (method: string, path: RegExp) => sent.filter((entry) => entry.method === method && path.test(entry.path));

async function until(check: () => boolean) {
  for (let i = 0; i < 2000 && !check(); i++) await new Promise((resolve) => setTimeout(resolve, 5));
  expect(check()).toBe(true);
}

async function storedRow(id: string) {
  const plans = await planDb.loadLocalPlans();
  return { plan: plans.find((plan) => plan.id === id), pending: planDb.pendingPlanIds.has(id) };
}

function renameOpenPlan(store: ReturnType<typeof createPlanStore>, name: string) {
  const state = store.getState();
  state.setPlanMeta({ ...state.planMeta!, name });
}

describe("plan storage", () => {
  it("decodes only readable payloads and skips unreadable rows without deleting them", async () => {
    const store = createPlanStore();
    const plan = store.getState().createPlan(meta("Kept"));
    await planDb.writeLocalPlan(plan, true);
    const db = await new Promise<IDBDatabase>((resolve) => {
      const open = indexedDB.open(planDb.PLAN_DB_NAME);
      open.onsuccess = () => resolve(open.result);
    });
    await new Promise((resolve) => {
      const tx = db.transaction("plans", "readwrite");
      tx.objectStore("plans").put({ id: "broken", payload: { format: 2, plan: {} }, pending: true, updatedAt: 1 });
      tx.oncomplete = resolve;
    });
    db.close();
    const loaded = await planDb.loadLocalPlans();
    expect(loaded.map((entry) => entry.id)).toEqual([plan.id]);
    expect([...planDb.pendingPlanIds]).toEqual([plan.id]);
    expect(console.warn).toHaveBeenCalledWith("[planDb] unreadable stored plan skipped", "broken");
  });

  it("names the missing database and the unknown schema step", async () => {
    const created: string[] = [];
    expect(() => planDb.upgradePlanDatabase({ createObjectStore: (name) => created.push(name) }, 1, 2)).toThrow(
      "No upgrade path from plan schema version 1.",
    );
    planDb.upgradePlanDatabase({ createObjectStore: (name) => created.push(name) }, 0);
    expect(created).toEqual(["plans", "tombstones"]);
    planDb.closePlanDatabase();
    const saved = globalThis.indexedDB;
    // @ts-expect-error: a web view without IndexedDB
    delete globalThis.indexedDB;
    await expect(planDb.loadLocalPlans()).rejects.toThrow(planDb.NO_INDEXEDDB);
    globalThis.indexedDB = saved;
  });

  it("writes the request fields from the plan's name, status and planned moment", () => {
    const base = createPlanStore().getState().createPlan(meta("  Wreck  "));
    const cases: Array<{ plan: Partial<PlanRecord>; want: ReturnType<typeof planRequestFields> }> = [
      { plan: { meta: meta("  Wreck  ") }, want: { name: "Wreck", status: "draft", plannedAt: null } },
      { plan: { meta: meta("   ") }, want: { name: "Untitled Plan", status: "draft", plannedAt: null } },
      {
        plan: { meta: { ...meta("A"), date: "2026-03-01", time: "" }, status: "finalized" },
        want: { name: "A", status: "finalized", plannedAt: new Date(2026, 2, 1, 23, 59).getTime() },
      },
      {
        plan: { meta: { ...meta("A"), date: "2026-03-01", time: "07:30" } },
        want: { name: "A", status: "draft", plannedAt: new Date(2026, 2, 1, 7, 30).getTime() },
      },
    ];
    for (const c of cases) expect(planRequestFields({ ...base, ...c.plan })).toEqual(c.want);
  });

  it("leaves the list-only fields out of the payload", () => {
    const plan = createPlanStore().getState().createPlan(meta("Course dive"));
    const payload = encodePlanPayload({ ...plan, serverPlanId: "s1", courseId: "c", courseName: "n", courseSequence: 2, serverRole: "diver" });
    expect(payload.format).toBe(1);
    expect(Object.keys(payload.plan)).not.toEqual(expect.arrayContaining(["courseId"]));
    expect(payload.plan.serverPlanId).toBe("s1");
    expect("serverRole" in payload.plan || "courseName" in payload.plan || "courseSequence" in payload.plan).toBe(false);
  });
});

describe("plan sync against the fake service", () => {
  it("keeps an offline edit pending and pushes it once when the connection returns", async () => {
    const { user, token } = account("a@x.io", "Ann");
    const h = harness();
    await h.signIn(user, token);
    const plan = h.store.getState().createPlan(meta("Reef"));
    await h.idle();
    expect(await storedRow(plan.id)).toMatchObject({ pending: false, plan: { serverPlanId: expect.any(String) } });
    const serverId = h.store.getState().plans[0]!.serverPlanId!;
    serviceDown();
    h.setOnline(false);
    renameOpenPlan(h.store, "Reef offline");
    await h.idle();
    expect((await storedRow(plan.id)).pending).toBe(true);
    server.resetHandlers();
    sent = [];
    h.setOnline(true);
    await h.idle();
    expect(requests("PATCH", new RegExp(`^/api/plans/${serverId}$`))).toHaveLength(1);
    expect(model.plans.get(serverId)!.name).toBe("Reef offline");
    expect((await storedRow(plan.id)).pending).toBe(false);
  });

  it("keeps the summary a run computed across a restart, on the device and on the service", async () => {
    const { summary } = capturedAnswer("plan_dive.trimix_60m_20min").data as PlanResult;
    const { user, token } = account("a@x.io", "Ann");
    const h = harness();
    await h.signIn(user, token);
    const plan = h.store.getState().createPlan(meta("Trimix"));
    await h.idle();
    const serverId = h.store.getState().plans[0]!.serverPlanId!;
    // What a finished run writes: the held summary, and the same summary in the open plan's record.
    h.store.setState((state) => ({ planSummary: summary, plans: state.plans.map((entry) => (entry.id === plan.id ? { ...entry, summary } : entry)) }));
    await h.idle();
    expect(await storedRow(plan.id)).toEqual({ plan: expect.objectContaining({ summary }), pending: false });
    const onService = model.plans.get(serverId)!.payload as { plan: PlanRecord };
    expect(onService.plan.summary).toEqual(summary);

    // The same summary written again (the plan opened and computed once more) is not an edit.
    sent = [];
    h.store.setState((state) => ({ plans: state.plans.map((entry) => (entry.id === plan.id ? { ...entry, summary: structuredClone(summary) } : entry)) }));
    await h.idle();
    expect(requests("PATCH", /^\/api\/plans\//)).toEqual([]);

    // A restart: a new page's store, the device's database and the service as they were left.
    h.handle.stop();
    const restarted = harness();
    await restarted.signIn(user, token);
    expect(restarted.store.getState().plans.find((entry) => entry.id === plan.id)?.summary).toEqual(summary);
  });

  it("gives three edits during a held push exactly one more round, carrying the third", async () => {
    const { user, token } = account("a@x.io", "Ann");
    const h = harness();
    await h.signIn(user, token);
    h.store.getState().createPlan(meta("v0"));
    await h.idle();
    const serverId = h.store.getState().plans[0]!.serverPlanId!;
    sent = [];
    const held = hold("patch", "*/api/plans/:id/shared-config");
    renameOpenPlan(h.store, "v1");
    await until(() => held.waiting === 1);
    renameOpenPlan(h.store, "v2");
    renameOpenPlan(h.store, "v3");
    renameOpenPlan(h.store, "v4");
    held.release();
    await h.idle();
    const patches = requests("PATCH", new RegExp(`^/api/plans/${serverId}$`));
    expect(patches).toHaveLength(2);
    expect(((await patches[1]!.body) as { name: string }).name).toBe("v4");
    expect(model.plans.get(serverId)!.name).toBe("v4");
    expect((await storedRow(h.store.getState().plans[0]!.id)).pending).toBe(false);
  });

  it("keeps a row pending when an edit lands during the push, until the next push confirms it", async () => {
    const { user, token } = account("a@x.io", "Ann");
    const h = harness();
    await h.signIn(user, token);
    const plan = h.store.getState().createPlan(meta("v0"));
    await h.idle();
    const sync = h.handle.currentSync()!;
    const held = hold("patch", "*/api/plans/:id/shared-config");
    const pushed = h.store.getState().plans[0]!;
    await planDb.writeLocalPlan(pushed, true);
    sync.schedulePush(pushed);
    await until(() => held.waiting === 1);
    // Written to the device while the push is on the wire, outside the store.
    await planDb.writeLocalPlan({ ...pushed, meta: meta("newer") }, true);
    held.release();
    await sync.settled();
    expect((await storedRow(plan.id)).pending).toBe(true);
    sync.schedulePush(h.store.getState().plans[0]!);
    await sync.settled();
    expect((await storedRow(plan.id)).pending).toBe(true);
    renameOpenPlan(h.store, "newer");
    await h.idle();
    expect((await storedRow(plan.id)).pending).toBe(false);
  });

  it("replays a delete made offline at the next sign-in and never re-adds the service's copy", async () => {
    const { user, token } = account("a@x.io", "Ann");
    const h = harness();
    await h.signIn(user, token);
    const plan = h.store.getState().createPlan(meta("Doomed"));
    await h.idle();
    const serverId = h.store.getState().plans[0]!.serverPlanId!;
    serviceDown();
    h.setOnline(false);
    await (await import("./plan-session")).deletePlanEverywhere(plan.id);
    await h.idle();
    expect(await planDb.readTombstones()).toEqual([serverId]);
    expect(planSyncState.getState().notice).toBeNull();
    h.signOut();
    server.resetHandlers();
    h.setOnline(true);
    sent = [];
    await h.signIn(user, token);
    expect(requests("DELETE", new RegExp(`^/api/plans/${serverId}$`))).toHaveLength(1);
    expect(model.plans.has(serverId)).toBe(false);
    expect(await planDb.readTombstones()).toEqual([]);
    expect(h.store.getState().plans).toEqual([]);
  });

  it("counts a 404 to a delete as done, and tells of a delete the service refused while online", async () => {
    const { user, token } = account("a@x.io", "Ann");
    const h = harness();
    await h.signIn(user, token);
    const [first, second] = [h.store.getState().createPlan(meta("One")), h.store.getState().createPlan(meta("Two"))];
    await h.idle();
    const session = await import("./plan-session");
    const firstServerId = h.store.getState().plans.find((p) => p.id === first.id)!.serverPlanId!;
    model.plans.delete(firstServerId);
    await session.deletePlanEverywhere(first.id);
    expect(await planDb.readTombstones()).toEqual([]);
    expect(planSyncState.getState().notice).toBeNull();
    server.use(http.delete("*/api/plans/:id", () => HttpResponse.json({ error: { code: "internal", message: "no" } }, { status: 500 })));
    const secondServerId = h.store.getState().plans.find((p) => p.id === second.id)!.serverPlanId!;
    await session.deletePlanEverywhere(second.id);
    expect(requests("DELETE", new RegExp(`^/api/plans/${secondServerId}$`))).toHaveLength(2);
    expect(await planDb.readTombstones()).toEqual([secondServerId]);
    expect(planSyncState.getState().notice?.text).toBe(DELETE_NOT_REACHED);
  });

  it("restores the user's own and course plans, an empty payload as an empty plan, and not plans merely shared", async () => {
    const { user, token } = account("a@x.io", "Ann");
    const other = model.addUser({ email: "o@x.io" });
    const source = createPlanStore().getState().createPlan({ ...meta("Own"), date: "2026-05-02" });
    const own = model.addPlan({ ownerId: user.id, name: "Own", payload: encodePlanPayload(source), status: "completed" });
    const empty = model.addPlan({ ownerId: user.id, name: "From the web", payload: {} });
    const broken = model.addPlan({ ownerId: user.id, name: "Broken", payload: { format: 7 } });
    model.addPlan({ ownerId: other.id, name: "Shared", payload: encodePlanPayload(source), members: { [user.id]: "diver" } });
    const course = model.addPlan({
      ownerId: other.id,
      name: "Course dive",
      payload: encodePlanPayload({ ...source, id: "course-local" }),
      members: { [user.id]: "diver" },
      courseId: "c1",
      courseName: "Trimix",
      courseSequence: 3,
    });
    const h = harness();
    await h.signIn(user, token);
    const plans = h.store.getState().plans;
    const byServer = (id: string) => plans.find((plan) => plan.serverPlanId === id);
    expect(plans).toHaveLength(3);
    expect(byServer(own.id)).toMatchObject({ status: "finalized", serverRole: "owner", meta: { name: "Own" } });
    expect(byServer(empty.id)).toMatchObject({ meta: { name: "From the web" }, levels: [], gasMixes: [], variations: [] });
    expect(byServer(course.id)).toMatchObject({ courseId: "c1", courseName: "Trimix", courseSequence: 3, serverRole: "diver" });
    expect(byServer(broken.id)).toBeUndefined();
    expect(planSyncState.getState()).toMatchObject({ plansReady: true });
    expect(planSyncState.getState().serverEntries).toHaveLength(5);
    expect((await planDb.loadLocalPlans()).length).toBe(3);
    expect(planDb.pendingPlanIds.size).toBe(0);
  });

  it("pushes a member's pending edit of a course plan as a member after the next sign-in", async () => {
    const { user, token } = account("a@x.io", "Ann");
    const teacher = model.addUser({ email: "t@x.io" });
    const source = createPlanStore().getState().createPlan(meta("Course dive"));
    const course = model.addPlan({
      ownerId: teacher.id,
      name: "Course dive",
      payload: encodePlanPayload(source),
      members: { [user.id]: "diver" },
      courseId: "c1",
      courseName: "Trimix",
      courseSequence: 1,
    });
    const h = harness();
    await h.signIn(user, token);
    const local = h.store.getState().plans[0]!;
    serviceDown();
    h.setOnline(false);
    h.store.getState().setActivePlan(local.id);
    h.store.getState().updateLevel(1, { depth: 33 });
    await h.idle();
    expect(planDb.pendingPlanIds.has(local.id)).toBe(true);
    // The program starts again: the plan comes back from the device, without its role.
    h.handle.stop();
    server.resetHandlers();
    sent = [];
    const again = harness();
    await again.signIn(user, token);
    expect(requests("PATCH", /.*/)).toEqual([]);
    expect(requests("PUT", new RegExp(`^/api/plans/${course.id}/members/me/settings$`))).toHaveLength(1);
    expect(planDb.pendingPlanIds.has(local.id)).toBe(false);
    expect(again.store.getState().plans[0]).toMatchObject({ serverRole: "diver", courseId: "c1" });
  });

  it("creates a plan whose meta holds two invitees with one POST carrying both, when the edit upload goes first", async () => {
    const { user, token } = account("a@x.io", "Ann");
    const h = harness();
    await h.signIn(user, token);
    const invitees = [
      { id: "u-bob", email: "bob@x.io", displayName: "Bob", role: "diver" },
      { id: "pending:cy@x.io", email: "cy@x.io", role: "observer" },
    ];
    const session = await import("./plan-session");
    const held = hold("post", "*/api/plans");
    const plan = h.store.getState().createPlan({ ...meta("Team dive"), invitees });
    // The edit upload's creation is on the wire before the create flow asks for its own.
    await until(() => held.waiting === 1);
    const flow = session.createPlanOnService(plan, [
      { email: "bob@x.io", role: "diver" },
      { email: "cy@x.io", role: "observer" },
    ]);
    held.release();
    await flow;
    await h.idle();
    const posts = requests("POST", /^\/api\/plans$/);
    expect(posts).toHaveLength(1);
    expect(((await posts[0]!.body) as { invites: unknown }).invites).toEqual([
      { email: "bob@x.io", role: "diver" },
      { email: "cy@x.io", role: "observer" },
    ]);
    expect(h.store.getState().plans[0]!.serverPlanId).toBeTruthy();
    expect(planSyncState.getState().serverEntries.map((entry) => entry.name)).toEqual(["Team dive"]);
  });
});

describe("changing users on one device", () => {
  it("keeps A's unsent work for A, shows B none of it, and sends it once when A is back", async () => {
    const a = account("a@x.io", "Ann");
    const b = account("b@x.io", "Ben");
    const h = harness();
    await h.signIn(a.user, a.token);
    const linked = h.store.getState().createPlan(meta("Linked"));
    const doomed = h.store.getState().createPlan(meta("Doomed"));
    const confirmed = h.store.getState().createPlan(meta("Confirmed"));
    await h.idle();
    const serverOf = (id: string) => h.store.getState().plans.find((plan) => plan.id === id)!.serverPlanId!;
    const [linkedServer, doomedServer, confirmedServer] = [serverOf(linked.id), serverOf(doomed.id), serverOf(confirmed.id)];
    serviceDown();
    h.setOnline(false);
    h.store.getState().setActivePlan(linked.id);
    renameOpenPlan(h.store, "Linked edited offline");
    const fresh = h.store.getState().createPlan(meta("Made offline"));
    await h.idle();
    const session = await import("./plan-session");
    await session.deletePlanEverywhere(doomed.id);
    await h.idle();
    h.signOut();
    server.resetHandlers();
    h.setOnline(true);

    await h.signIn(b.user, b.token);
    expect(h.store.getState().plans).toEqual([]);
    expect(await planDb.loadLocalPlans()).toEqual([]);
    expect(await planDb.readTombstones()).toEqual([]);
    const held = await planDb.readHeldPlans(a.user.id);
    expect(held?.rows.map((row) => row.id).sort()).toEqual([linked.id, fresh.id].sort());
    expect(held?.tombstones.map((stone) => stone.serverPlanId)).toEqual([doomedServer]);
    expect(requests("PATCH", /.*/).filter((entry) => entry.token === b.token)).toEqual([]);

    h.signOut();
    sent = [];
    await h.signIn(a.user, a.token);
    expect(requests("POST", /^\/api\/plans$/)).toHaveLength(1);
    expect(requests("DELETE", new RegExp(`^/api/plans/${doomedServer}$`))).toHaveLength(1);
    expect(requests("PATCH", new RegExp(`^/api/plans/${linkedServer}$`))).toHaveLength(1);
    expect(requests("PATCH", new RegExp(`^/api/plans/${confirmedServer}$`))).toHaveLength(0);
    expect(model.plans.get(linkedServer)!.name).toBe("Linked edited offline");
    expect(model.plans.has(doomedServer)).toBe(false);
    expect([...model.plans.values()].map((plan) => plan.name).sort()).toEqual(["Confirmed", "Linked edited offline", "Made offline"]);
    expect(await planDb.readHeldPlans(a.user.id)).toBeUndefined();
    expect(planDb.pendingPlanIds.size).toBe(0);
    expect(h.store.getState().plans.map((plan) => plan.meta.name).sort()).toEqual(["Confirmed", "Linked edited offline", "Made offline"]);
  });

  it("clears nothing when no owner is recorded, and sets the key", async () => {
    const a = account("a@x.io", "Ann");
    const store = createPlanStore();
    const plan = store.getState().createPlan(meta("Before any owner"));
    await planDb.writeLocalPlan(plan, true);
    const h = harness();
    serviceDown();
    await h.signIn(a.user, a.token);
    expect(h.store.getState().plans.map((entry) => entry.id)).toEqual([plan.id]);
    expect(localStorage.getItem(planDb.PLAN_USER_KEY)).toBe(a.user.id);
  });

  it("lets no run of A's session reach B: a held push sends nothing more and writes nothing", async () => {
    const a = account("a@x.io", "Ann");
    const b = account("b@x.io", "Ben");
    const h = harness();
    await h.signIn(a.user, a.token);
    h.store.getState().createPlan(meta("A's"));
    await h.idle();
    const held = hold("patch", "*/api/plans/:id/shared-config");
    renameOpenPlan(h.store, "A's edit");
    await until(() => held.waiting === 1);
    sent = [];
    h.signOut();
    h.auth.setState({ status: "signedIn", token: b.token, user: b.user });
    held.release();
    await h.idle();
    expect(sent.filter((entry) => entry.token === a.token)).toEqual([]);
    expect(sent.filter((entry) => entry.token === b.token && entry.method !== "GET")).toEqual([]);
    expect(h.store.getState().plans).toEqual([]);
    expect(await planDb.loadLocalPlans()).toEqual([]);
    expect((await planDb.readHeldPlans(a.user.id))?.rows.map((row) => row.payload.plan.meta.name)).toEqual(["A's edit"]);
  });

  it("links a creation answered after its user signed out where the row lies, so A's next sign-in makes no second copy", async () => {
    const a = account("a@x.io", "Ann");
    const b = account("b@x.io", "Ben");
    const h = harness();
    await h.signIn(a.user, a.token);
    const held = hold("post", "*/api/plans");
    const plan = h.store.getState().createPlan(meta("Created late"));
    await until(() => held.waiting === 1);
    h.signOut();
    h.auth.setState({ status: "signedIn", token: b.token, user: b.user });
    held.release();
    await h.idle();
    expect(h.store.getState().plans).toEqual([]);
    const record = await planDb.readHeldPlans(a.user.id);
    expect(record?.rows.map((row) => [row.id, row.pending, typeof row.payload.plan.serverPlanId])).toEqual([[plan.id, true, "string"]]);
    h.signOut();
    sent = [];
    await h.signIn(a.user, a.token);
    expect(requests("POST", /^\/api\/plans$/)).toHaveLength(0);
    expect(model.plans.size).toBe(1);
    expect(h.store.getState().plans.map((entry) => entry.meta.name)).toEqual(["Created late"]);
  });
});
