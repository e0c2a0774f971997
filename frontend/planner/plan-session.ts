// Plan sync while a user is signed in: the restore at each sign-in, the upload of every edit of the
// open plan, the flush when the connection returns, and deletions that survive being offline. The
// device wins while it holds unconfirmed edits. Each sign-in gets its own `PlanSync`; sign-out or
// another user's sign-in cancels it, and the next restore waits for it to stop.
import { createStore } from "zustand/vanilla";

import { apiPath, apiRequest } from "../shell/api";
import { connectivityStore, type ConnectivityState } from "../shell/connectivity";
import * as planDb from "./plan-database";
import type { PlanRecord } from "./plan-model";
import { usePlanStore, type PlanStore } from "./plan-store";
import { PlanSync, type LocalPlanDatabase, type PlanInvite, type PlanStoreApi, type ServerPlanEntry } from "./plan-sync";

export const DELETE_NOT_REACHED = "Plan delete didn't reach the server. It may reappear next sign-in.";

/** How long a new sign-in waits for the previous session's runs (a creation's answer) to end. */
export const PREVIOUS_RUNS_WAIT_MS = 15_000;

/** The auth store as the plan sync reads it. */
export interface AuthSnapshot {
  status: string;
  token: string | null;
  user: { id?: string | null } | null;
}

export interface AuthSource {
  getState(): AuthSnapshot;
  subscribe(listener: (state: AuthSnapshot, previous: AuthSnapshot) => void): () => void;
}

export interface PlanStatusNotice {
  text: string;
  /** Milliseconds since the epoch; a new notice with the same text is still news. */
  at: number;
}

export interface PlanSyncState {
  /** The restore has run far enough for the route and the reconnect flush to rely on the plans. */
  plansReady: boolean;
  /** The service's plan list as last read; [] until read. */
  serverEntries: ServerPlanEntry[];
  /** The signed-in user whose plans are shown, or null. */
  userId: string | null;
  /** A message for the status strip, or null. */
  notice: PlanStatusNotice | null;
}

export const planSyncState = createStore<PlanSyncState>(() => ({
  plansReady: false,
  serverEntries: [],
  userId: null,
  notice: null,
}));

export interface DeletedPlan {
  localId: string;
  serverPlanId: string | null;
  courseId: string | null;
}

const deletionListeners = new Set<(plan: DeletedPlan) => void>();

/** Tells `listener` of every plan deleted on this device (course data, assistant chats). */
export function onPlanDeleted(listener: (plan: DeletedPlan) => void): () => void {
  deletionListeners.add(listener);
  return () => deletionListeners.delete(listener);
}

interface Session {
  sync: PlanSync | null;
  userId: string | null;
  token: string | null;
  /** False while another user's unsent work could not be set aside: the database is not theirs. */
  localUsable: boolean;
}

export interface PlanSyncOptions {
  auth: AuthSource;
  store?: PlanStoreApi;
  connectivity?: { getState(): ConnectivityState; subscribe(listener: (state: ConnectivityState, previous: ConnectivityState) => void): () => void };
}

export interface PlanSyncHandle {
  stop(): void;
  /** Resolves when the current sign-in's restore has finished (tests). */
  restored(): Promise<void>;
  /** The running session's sync, or null (tests). */
  currentSync(): PlanSync | null;
  /** Resolves once the restore, every edit's save and every sync run have ended (tests). */
  idle(): Promise<void>;
}

let running: PlanSyncController | null = null;

function sessionKey(auth: AuthSnapshot): string | null {
  if (auth.status !== "signedIn") return null;
  return `${auth.user?.id ?? ""}\u0000${auth.token ?? ""}`;
}

function emptyStore(): Partial<PlanStore> {
  return { plans: [], activePlanId: null, deletedServerPlanIds: [], planMeta: null, levels: [], gasMixes: [], planFromAI: false };
}

function isOnlyOpened(state: PlanStore): boolean {
  const entry = state.plans.find((plan) => plan.id === state.activePlanId);
  return (
    entry !== undefined &&
    Boolean(entry.serverPlanId) &&
    entry.meta === state.planMeta &&
    entry.levels === state.levels &&
    entry.gasMixes === state.gasMixes
  );
}

/**
 * Whether a run has just written a new summary into the open plan's record: it is part of the
 * stored plan, so it is saved like an edit and survives a restart.
 */
function summaryComputed(state: PlanStore, previous: PlanStore): boolean {
  if (state.activePlanId === null || state.activePlanId !== previous.activePlanId || state.plans === previous.plans) return false;
  const now = state.plans.find((plan) => plan.id === state.activePlanId);
  const before = previous.plans.find((plan) => plan.id === state.activePlanId);
  if (!now?.summary || now.summary === before?.summary) return false;
  return JSON.stringify(now.summary) !== JSON.stringify(before?.summary ?? null);
}

class PlanSyncController {
  private session: Session | null = null;
  private key: string | null = null;
  private previous: PlanSync | null = null;
  private restoring: Promise<void> = Promise.resolve();
  private readonly unsubscribe: Array<() => void> = [];
  private readonly saves = new Set<Promise<void>>();

  constructor(
    private readonly auth: AuthSource,
    readonly store: PlanStoreApi,
    private readonly connectivity: NonNullable<PlanSyncOptions["connectivity"]>,
  ) {
    this.unsubscribe.push(auth.subscribe((state) => this.followAuth(state)));
    this.unsubscribe.push(store.subscribe((state, previous) => this.followEdits(state, previous)));
    this.unsubscribe.push(
      connectivity.subscribe((state, previous) => {
        if (state.online && !previous.online) this.flushIfReady();
      }),
    );
    this.followAuth(auth.getState());
  }

  stop(): void {
    for (const off of this.unsubscribe.splice(0)) off();
    this.endSession();
  }

  restored(): Promise<void> {
    return this.restoring;
  }

  currentSync(): PlanSync | null {
    return this.session?.sync ?? null;
  }

  sessionInfo(): { token: string | null; userId: string | null } | null {
    return this.session ? { token: this.session.token, userId: this.session.userId } : null;
  }

  async idle(): Promise<void> {
    for (;;) {
      await this.restoring;
      await Promise.allSettled([...this.saves]);
      await this.session?.sync?.settled();
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (this.saves.size === 0 && (this.session?.sync?.busy ?? false) === false) return;
    }
  }

  private endSession(): void {
    if (this.session?.sync) {
      this.session.sync.cancel();
      this.previous = this.session.sync;
    }
    this.session = null;
    planSyncState.setState({ plansReady: false, serverEntries: [], userId: null, notice: null });
  }

  private followAuth(auth: AuthSnapshot): void {
    const key = sessionKey(auth);
    if (key === this.key) return;
    this.key = key;
    this.endSession();
    if (key === null) return;
    const userId = auth.user?.id ? String(auth.user.id) : null;
    const token = auth.token || null;
    const session: Session = {
      userId,
      token,
      sync: token ? new PlanSync({ token, userId }, this.store, this.guardedDatabase(() => session)) : null,
      localUsable: true,
    };
    this.session = session;
    planSyncState.setState({ userId });
    const previous = this.previous;
    this.previous = null;
    this.restoring = this.restore(session, previous);
  }

  /** The database as a session's runs see it: nothing is read or written once it has ended. */
  private guardedDatabase(session: () => Session): LocalPlanDatabase {
    const usable = () => this.session === session() && session().localUsable;
    return {
      writeLocalPlan: (plan, pending) => (usable() ? planDb.writeLocalPlan(plan, pending) : Promise.resolve()),
      confirmLocalPlan: (plan) => (usable() ? planDb.confirmLocalPlan(plan) : Promise.resolve(false)),
      clearTombstone: (id) => (usable() ? planDb.clearTombstone(id) : Promise.resolve()),
      readTombstones: () => (usable() ? planDb.readTombstones() : Promise.resolve([])),
      linkStoredPlan: (owner, planId, serverId) =>
        session().localUsable || this.session !== session() ? planDb.linkStoredPlan(owner, planId, serverId) : Promise.resolve(),
    };
  }

  private isCurrent(session: Session): boolean {
    return this.session === session;
  }

  private async restore(session: Session, previous: PlanSync | null): Promise<void> {
    if (previous) {
      let timer: ReturnType<typeof setTimeout> | undefined;
      await Promise.race([previous.settled(), new Promise((resolve) => (timer = setTimeout(resolve, PREVIOUS_RUNS_WAIT_MS)))]);
      clearTimeout(timer);
    }
    if (!this.isCurrent(session)) return;
    // 1. Whose plans the database holds.
    if (session.userId) {
      try {
        const change = await planDb.switchPlanUser(session.userId);
        if (!this.isCurrent(session)) return;
        session.localUsable = change.usable;
        if (change.changed) {
          this.store.setState(emptyStore());
          this.store.getState().clearResults(null);
        }
      } catch (error) {
        console.error("[plans] local restore unavailable", error);
      }
    }
    // 2. The device's plans and deletions, with what was set aside for this user.
    if (session.localUsable) {
      try {
        if (session.userId) {
          await planDb.restoreHeldPlans(session.userId).catch((error: unknown) => {
            console.error("[plans] local restore unavailable", error);
          });
        }
        const plans = await planDb.loadLocalPlans();
        const tombstones = await planDb.readTombstones();
        if (!this.isCurrent(session)) return;
        this.store.getState().hydrateLocalPlans(plans);
        this.store.getState().tombstoneServerPlans(tombstones);
      } catch (error) {
        console.error("[plans] local restore unavailable", error);
      }
    }
    if (!this.isCurrent(session)) return;
    // 3. Without a token there is nothing more to fetch.
    const sync = session.sync;
    if (!sync) {
      planSyncState.setState({ plansReady: true });
      return;
    }
    // 4. Deletions first, so that the list below no longer holds them.
    await sync.replayDeletes().catch((error: unknown) => {
      if (sync.active) console.error("[planSync] delete replay failed", error);
    });
    if (!this.isCurrent(session)) return;
    // 5. The service's plans, except where the device holds unconfirmed edits.
    const hydrated = await sync.hydrateServerPlans();
    if (!this.isCurrent(session)) return;
    const pending = () => (session.localUsable ? planDb.pendingPlanIds : new Set<string>());
    this.store.getState().upsertServerPlans(hydrated.plans, pending());
    if (hydrated.entries) {
      planSyncState.setState({ serverEntries: hydrated.entries });
      this.applyListFields(hydrated.entries);
    }
    // 6. Plans the service no longer lists.
    if (hydrated.serverIds) {
      const removed = this.store.getState().reconcileServerPlans(hydrated.serverIds, pending());
      if (session.localUsable) {
        await planDb.pruneLocalPlans(removed).catch((error: unknown) => console.error("[plans] local prune failed", error));
      }
    }
    if (!this.isCurrent(session)) return;
    // 7. Everything confirmed is written as confirmed.
    if (session.localUsable) {
      const confirmed = this.store.getState().plans.filter((plan) => !planDb.pendingPlanIds.has(plan.id));
      await planDb.mirrorLocalPlans(confirmed, false).catch((error: unknown) => console.error("[plans] local mirror failed", error));
    }
    if (!this.isCurrent(session)) return;
    // 8. Ready; send what is still pending.
    planSyncState.setState({ plansReady: true });
    await sync.flushPendingPlans();
  }

  /**
   * The role and course fields come only from the service's list and are not part of a stored
   * payload, so plans kept back as pending get them here too: a member's plan must not be pushed
   * as if the user owned it.
   */
  private applyListFields(entries: readonly ServerPlanEntry[]): void {
    const byId = new Map(entries.map((entry) => [entry.id, entry]));
    let changed = false;
    const plans = this.store.getState().plans.map((plan) => {
      const entry = plan.serverPlanId ? byId.get(plan.serverPlanId) : undefined;
      if (!entry) return plan;
      const fields = { serverRole: entry.role, courseId: entry.courseId, courseName: entry.courseName, courseSequence: entry.courseSequence };
      if (
        plan.serverRole === fields.serverRole &&
        (plan.courseId ?? null) === fields.courseId &&
        (plan.courseName ?? null) === fields.courseName &&
        (plan.courseSequence ?? null) === fields.courseSequence
      ) {
        return plan;
      }
      changed = true;
      return { ...plan, ...fields };
    });
    if (changed) this.store.setState({ plans });
  }

  private flushIfReady(): void {
    const session = this.session;
    if (!session?.sync || !planSyncState.getState().plansReady || !this.connectivity.getState().online) return;
    void session.sync.flushPendingPlans();
  }

  private followEdits(state: PlanStore, previous: PlanStore): void {
    const session = this.session;
    if (!session) return;
    if (
      state.levels === previous.levels &&
      state.gasMixes === previous.gasMixes &&
      state.config === previous.config &&
      state.planMeta === previous.planMeta &&
      !summaryComputed(state, previous)
    ) {
      return;
    }
    if (state.activePlanId === null) return;
    // Opening a linked plan is not an edit: writing it would hold back the service's newer copy.
    if (state.activePlanId !== previous.activePlanId && isOnlyOpened(state)) return;
    const committed = this.store.getState().commitActivePlan();
    if (!committed) return;
    const save = this.saveEdit(session, committed);
    this.saves.add(save);
    void save.finally(() => this.saves.delete(save));
  }

  private async saveEdit(session: Session, plan: PlanRecord): Promise<void> {
    if (session.localUsable) {
      try {
        await planDb.writeLocalPlan(plan, true);
      } catch (error) {
        console.error("[plans] local write failed", error);
      }
    }
    if (this.isCurrent(session) && session.sync) await session.sync.syncPlan(this.store.getState().plans.find((p) => p.id === plan.id) ?? plan);
  }

  /** Deletes a plan on the device and, signed in, on the service (see `deletePlanEverywhere`). */
  async deletePlan(id: string): Promise<void> {
    const gone = this.store.getState().plans.find((plan) => plan.id === id);
    if (!gone) return;
    this.store.getState().deletePlan(id);
    const session = this.session;
    if (!session || session.localUsable) {
      await planDb.deleteLocalPlan(gone).catch((error: unknown) => console.error("[plans] local delete failed", error));
    }
    for (const listener of deletionListeners) {
      try {
        listener({ localId: gone.id, serverPlanId: gone.serverPlanId ?? null, courseId: gone.courseId ?? null });
      } catch (error) {
        console.error("[plans] deletion listener failed", error);
      }
    }
    const sync = session?.sync;
    if (!sync || !gone.serverPlanId) return;
    const done = await sync.deleteServerPlan(gone.serverPlanId);
    if (!this.isCurrent(session)) return;
    if (done) {
      if (session.localUsable) await planDb.clearTombstone(gone.serverPlanId).catch(() => undefined);
      return;
    }
    if (this.connectivity.getState().online) planSyncState.setState({ notice: { text: DELETE_NOT_REACHED, at: Date.now() } });
  }

  /** Reads the service's plan list again (after a creation or leaving a shared plan). */
  async reloadServerEntries(): Promise<void> {
    const sync = this.session?.sync;
    if (!sync) return;
    const entries = await sync.listServerPlans();
    if (entries && this.session?.sync === sync) planSyncState.setState({ serverEntries: entries });
  }

  /** Leaves a plan shared with the user; the list is read again. */
  async leaveSharedPlan(serverPlanId: string): Promise<void> {
    const session = this.session;
    if (!session?.sync || !session.userId) return;
    try {
      await apiRequest(apiPath("api", "plans", serverPlanId, "members", session.userId), { method: "DELETE", token: session.token });
      await this.reloadServerEntries();
    } catch (error) {
      console.error("[plans] leave shared plan failed", error);
      throw error;
    }
  }

  /** Creates a new plan on the service with its invitations, once; links, confirms and pushes it. */
  async createWithInvites(plan: PlanRecord, invites: PlanInvite[]): Promise<void> {
    const sync = this.session?.sync;
    if (!sync) return;
    const copy = this.store.getState().plans.find((entry) => entry.id === plan.id) ?? plan;
    try {
      if (!copy.serverPlanId) {
        // The edit upload may have started the one creation already; it carries the same invitations.
        const serverId = sync.isCreating(copy.id) ? await sync.whenCreated(copy.id) : await sync.createAndLink(copy, invites);
        if (!serverId && sync.active && !this.isLinked(copy.id)) throw new Error("the service did not create the plan");
      } else {
        sync.schedulePush(copy);
      }
      await this.reloadServerEntries();
    } catch (error) {
      console.error("[plans] share-at-create failed", error);
    }
  }

  private isLinked(id: string): boolean {
    return Boolean(this.store.getState().plans.find((plan) => plan.id === id)?.serverPlanId);
  }
}

/** Starts plan sync for the app's lifetime: it follows the auth store's signed-in sessions. */
export function startPlanSync(options: PlanSyncOptions): PlanSyncHandle {
  running?.stop();
  const controller = new PlanSyncController(options.auth, options.store ?? usePlanStore, options.connectivity ?? connectivityStore);
  running = controller;
  return {
    stop: () => {
      controller.stop();
      if (running === controller) running = null;
    },
    restored: () => controller.restored(),
    currentSync: () => controller.currentSync(),
    idle: () => controller.idle(),
  };
}

/**
 * Deletes a plan: from the store, from the device (with a tombstone for a linked plan) and, signed
 * in, from the service; a delete that did not reach the service while online is announced.
 */
export async function deletePlanEverywhere(id: string): Promise<void> {
  if (running) return running.deletePlan(id);
  usePlanStore.getState().deletePlan(id);
}

export function reloadServerPlanList(): Promise<void> {
  return running?.reloadServerEntries() ?? Promise.resolve();
}

export function leaveSharedPlan(serverPlanId: string): Promise<void> {
  return running?.leaveSharedPlan(serverPlanId) ?? Promise.resolve();
}

export function createPlanOnService(plan: PlanRecord, invites: PlanInvite[]): Promise<void> {
  return running?.createWithInvites(plan, invites) ?? Promise.resolve();
}

/** Clears the status strip's plan notice (its "Dismiss sync message" button). */
export function dismissPlanNotice(): void {
  planSyncState.setState({ notice: null });
}

/** The signed-in session the plan sync runs for, or null when signed out. */
export function currentPlanSession(): { token: string | null; userId: string | null } | null {
  return running?.sessionInfo() ?? null;
}
