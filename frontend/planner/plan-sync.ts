// The plan calls of the remote service and the guards that keep them in order: one creation per
// plan, one push loop per plan that always sends the newest copy, a single-flight flush. One
// `PlanSync` serves one signed-in session: once cancelled it sends nothing more and changes nothing
// of the store or the database, so that a late answer cannot reach the next user's plans.
import { apiPath, apiRequest, ApiRequestError } from "../shell/api";
import * as planDb from "./plan-database";
import { splitSharedConfig } from "./plan-input";
import {
  defaultPlannerConfig,
  planDisplayName,
  plannedMoment,
  readPlanStatus,
  type PlanRecord,
} from "./plan-model";
import { decodePlanPayload, encodePlanPayload } from "./plan-payload";
import { newPlanId, type PlanStore } from "./plan-store";

/** The store as the sync sees it (a zustand store). */
export interface PlanStoreApi {
  getState(): PlanStore;
  setState(partial: Partial<PlanStore>): void;
  subscribe(listener: (state: PlanStore, previous: PlanStore) => void): () => void;
}

/** One entry of the service's plan list. */
export interface ServerPlanEntry {
  id: string;
  name: string;
  role: string;
  status: string;
  plannedAt: number | null;
  courseId: string | null;
  courseName: string | null;
  courseSequence: number | null;
}

export interface PlanInvite {
  email: string;
  role: string;
}

/** The local database operations the sync uses; the session may put a guard in front. */
export type LocalPlanDatabase = Pick<
  typeof planDb,
  "writeLocalPlan" | "confirmLocalPlan" | "clearTombstone" | "readTombstones" | "linkStoredPlan"
>;

export interface SyncSessionContext {
  token: string;
  userId: string | null;
}

/** The fields every create and update of a plan sends beside its payload. */
export function planRequestFields(plan: PlanRecord): { name: string; status: string; plannedAt: number | null } {
  const moment = plannedMoment(plan.meta);
  return {
    name: planDisplayName(plan.meta).trim() || "Untitled Plan",
    status: plan.status ?? "draft",
    plannedAt: moment === null ? null : moment.getTime(),
  };
}

/** The invitations a plan's meta holds, as the service takes them. */
export function planInvites(plan: PlanRecord): PlanInvite[] {
  const invitees = Array.isArray(plan.meta?.invitees) ? plan.meta.invitees : [];
  return invitees
    .filter((invitee) => typeof invitee?.email === "string" && invitee.email !== "")
    .map((invitee) => ({ email: invitee.email, role: invitee.role || "diver" }));
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function readEntry(value: unknown): ServerPlanEntry | null {
  if (!isObject(value) || typeof value.id !== "string" || value.id === "") return null;
  const text = (field: unknown) => (typeof field === "string" ? field : null);
  return {
    id: value.id,
    name: text(value.name) ?? "",
    role: text(value.role) ?? "",
    status: text(value.status) ?? "draft",
    plannedAt: typeof value.plannedAt === "number" && Number.isFinite(value.plannedAt) ? value.plannedAt : null,
    courseId: text(value.courseId),
    courseName: text(value.courseName),
    courseSequence: typeof value.courseSequence === "number" ? value.courseSequence : null,
  };
}

/** Thrown inside a run that was cancelled; never reported. */
class RunCancelled extends Error {
  override readonly name = "RunCancelled";
}

export interface HydratedPlans {
  plans: PlanRecord[];
  /** The server ids of every kept entry; null when the list could not be read. */
  serverIds: string[] | null;
  /** The whole list as the service gave it; null when it could not be read. */
  entries: ServerPlanEntry[] | null;
}

export class PlanSync {
  private readonly controller = new AbortController();
  private readonly creating = new Map<string, Promise<string | undefined>>();
  private readonly pushLoops = new Map<string, { dirty: boolean }>();
  private flushing = false;
  private readonly running = new Set<Promise<unknown>>();

  constructor(
    readonly session: SyncSessionContext,
    private readonly store: PlanStoreApi,
    private readonly local: LocalPlanDatabase = planDb,
  ) {}

  get active(): boolean {
    return !this.controller.signal.aborted;
  }

  /** Stops every run of this session before its next request or write; in-flight requests end. */
  cancel(): void {
    this.controller.abort();
  }

  /** True while some run of this session is under way. */
  get busy(): boolean {
    return this.running.size > 0;
  }

  /** Resolves once every run of this session has stopped. */
  async settled(): Promise<void> {
    while (this.running.size > 0) await Promise.allSettled([...this.running]);
  }

  private track<T>(work: Promise<T>): Promise<T> {
    this.running.add(work);
    void work.finally(() => this.running.delete(work)).catch(() => undefined);
    return work;
  }

  private check(): void {
    if (!this.active) throw new RunCancelled();
  }

  private request<T>(path: string, method = "GET", body?: unknown, abortable = true): Promise<T> {
    this.check();
    return apiRequest<T>(path, {
      method,
      body,
      token: this.session.token,
      signal: abortable ? this.controller.signal : undefined,
    });
  }

  private storeCopy(plan: PlanRecord): PlanRecord | undefined {
    return this.store.getState().plans.find((entry) => entry.id === plan.id);
  }

  /** A linked plan is pushed; an unlinked one is created with its meta's invitations. */
  syncPlan(plan: PlanRecord): Promise<void> {
    if (!this.active) return Promise.resolve();
    if (plan.serverPlanId) {
      this.schedulePush(plan);
      return Promise.resolve();
    }
    if (this.creating.has(plan.id)) return Promise.resolve();
    return this.track(this.createAndLink(plan, planInvites(plan))).then(() => undefined);
  }

  /** Creates, links and confirms a plan, then pushes what was edited during the creation. */
  async createAndLink(plan: PlanRecord, invites: PlanInvite[]): Promise<string | undefined> {
    const serverId = await this.createServerPlan(plan, invites);
    if (!serverId || !this.active) return serverId;
    this.store.getState().linkPlanToServer(plan.id, serverId);
    const copy = this.storeCopy(plan);
    if (!copy) {
      // Deleted on the device while its creation ran: the new server copy must not outlive it.
      await this.deleteServerPlan(serverId);
      return serverId;
    }
    if (copy.serverPlanId) {
      try {
        await this.local.confirmLocalPlan({ ...plan, serverPlanId: serverId });
      } catch {
        // The row stays pending; the next flush pushes it again.
      }
      if (this.active) this.schedulePush(copy);
    }
    return serverId;
  }

  /** True while the plan's creation on the service is in flight. */
  isCreating(planId: string): boolean {
    return this.creating.has(planId);
  }

  /** The server id of the plan's creation in flight, once it answers; nothing when none runs. */
  whenCreated(planId: string): Promise<string | undefined> {
    return this.creating.get(planId) ?? Promise.resolve(undefined);
  }

  /** POSTs the plan once (nothing while its creation is in flight); the new server id or nothing. */
  createServerPlan(plan: PlanRecord, invites: PlanInvite[]): Promise<string | undefined> {
    if (this.creating.has(plan.id) || !this.active) return Promise.resolve(undefined);
    const creation = this.postPlan(plan, invites).finally(() => this.creating.delete(plan.id));
    this.creating.set(plan.id, creation);
    return creation;
  }

  private async postPlan(plan: PlanRecord, invites: PlanInvite[]): Promise<string | undefined> {
    try {
      const { sharedConfig, memberSettings } = splitSharedConfig(plan.levels, plan.gasMixes, plan.config);
      // Not aborted on sign-out: the answer names the server copy, which must be linked wherever
      // its row then lies, or the next sign-in would create a second copy.
      const created = await this.request<{ id?: unknown }>(
        "/api/plans",
        "POST",
        { ...planRequestFields(plan), payload: encodePlanPayload(plan), sharedConfig, invites },
        false,
      );
      const serverId = typeof created?.id === "string" && created.id !== "" ? created.id : undefined;
      if (!serverId) throw new Error("no plan id in the answer");
      if (!this.active) {
        await this.local.linkStoredPlan(this.session.userId, plan.id, serverId).catch(() => undefined);
        return undefined;
      }
      if (memberSettings.gases.length > 0) {
        await this.request(apiPath("api", "plans", serverId, "members", "me", "settings"), "PUT", memberSettings);
      }
      return serverId;
    } catch (error) {
      if (!(error instanceof RunCancelled) && this.active) console.error("[planSync] create failed", error);
      return undefined;
    }
  }

  /** Sends a linked plan: the member's settings, and for its owner the shared config and the plan. */
  async pushServerPlan(plan: PlanRecord): Promise<void> {
    const serverId = plan.serverPlanId;
    if (!serverId) return;
    const { sharedConfig, memberSettings } = splitSharedConfig(plan.levels, plan.gasMixes, plan.config);
    const settingsPath = apiPath("api", "plans", serverId, "members", "me", "settings");
    const isMember = plan.serverRole !== undefined && plan.serverRole !== "" && plan.serverRole !== "owner";
    if (!isMember) {
      await this.request(apiPath("api", "plans", serverId, "shared-config"), "PATCH", sharedConfig);
      await this.request(apiPath("api", "plans", serverId), "PATCH", { ...planRequestFields(plan), payload: encodePlanPayload(plan) });
    }
    if (memberSettings.gases.length > 0) await this.request(settingsPath, "PUT", memberSettings);
  }

  /** At most one push loop per plan; a call while it runs marks it dirty for one more round. */
  schedulePush(plan: PlanRecord): void {
    if (!this.active) return;
    const running = this.pushLoops.get(plan.id);
    if (running) {
      running.dirty = true;
      return;
    }
    const loop = { dirty: true };
    this.pushLoops.set(plan.id, loop);
    void this.track(this.runPushLoop(plan, loop));
  }

  private async runPushLoop(plan: PlanRecord, loop: { dirty: boolean }): Promise<void> {
    try {
      // An edit that arrives while the row is being confirmed still gets its round.
      do {
        while (loop.dirty) {
          loop.dirty = false;
          const copy = this.storeCopy(plan) ?? plan;
          if (!copy.serverPlanId) return;
          await this.pushServerPlan(copy);
        }
        this.check();
        await this.local.confirmLocalPlan(this.storeCopy(plan) ?? plan);
      } while (loop.dirty);
    } catch (error) {
      if (!(error instanceof RunCancelled) && this.active) console.error("[planSync] push failed", error);
    } finally {
      this.pushLoops.delete(plan.id);
    }
  }

  /** The service's plan list, or null when it could not be read (logged with `tag`). */
  async listServerPlans(tag = "[plans] plan list failed"): Promise<ServerPlanEntry[] | null> {
    try {
      const list = await this.request<unknown>("/api/plans");
      return (Array.isArray(list) ? list : []).map(readEntry).filter((entry): entry is ServerPlanEntry => entry !== null);
    } catch (error) {
      if (!(error instanceof RunCancelled) && this.active) console.error(tag, error);
      return null;
    }
  }

  /** The user's own and course plans from the service, and the ids of every kept entry. */
  async hydrateServerPlans(): Promise<HydratedPlans> {
    const entries = await this.listServerPlans("[planSync] hydrate failed");
    if (!entries) return { plans: [], serverIds: null, entries: null };
    const kept = entries.filter((entry) => entry.role === "owner" || entry.courseId !== null);
    const fetched = await Promise.allSettled(
      kept.map((entry) => this.request<{ id?: unknown; payload?: unknown }>(apiPath("api", "plans", entry.id))),
    );
    const plans: PlanRecord[] = [];
    fetched.forEach((result, index) => {
      if (result.status !== "fulfilled") return;
      const entry = kept[index]!;
      const payload = result.value?.payload;
      let plan = decodePlanPayload(payload);
      if (!plan) {
        if (!isObject(payload) || Object.keys(payload).length > 0) return;
        plan = {
          id: newPlanId(),
          meta: { name: entry.name, date: "", time: "", location: "", invitees: [] },
          levels: [],
          gasMixes: [],
          config: defaultPlannerConfig(),
          variations: [],
        };
      }
      plans.push({
        ...plan,
        serverPlanId: entry.id,
        serverRole: entry.role,
        status: readPlanStatus(entry.status),
        courseId: entry.courseId,
        courseName: entry.courseName,
        courseSequence: entry.courseSequence,
      });
    });
    return { plans, serverIds: kept.map((entry) => entry.id), entries };
  }

  /** DELETEs a server plan, trying twice; true when it is gone (a 404 counts). */
  async deleteServerPlan(serverPlanId: string): Promise<boolean> {
    for (let attempt = 0; attempt < 2; attempt++) {
      try {
        await this.request(apiPath("api", "plans", serverPlanId), "DELETE");
        return true;
      } catch (error) {
        if (error instanceof ApiRequestError && error.status === 404) return true;
        if (error instanceof RunCancelled || !this.active) return false;
        console.error("[planSync] delete failed", error);
      }
    }
    return false;
  }

  /** Sends every deletion the service has not confirmed yet. */
  async replayDeletes(): Promise<void> {
    const stones = await this.local.readTombstones();
    for (const serverId of stones) {
      if (!this.active) return;
      if (await this.deleteServerPlan(serverId)) {
        if (!this.active) return;
        await this.local.clearTombstone(serverId);
      }
    }
  }

  /** Replays the deletions, then syncs every pending plan; a call while one runs returns at once. */
  flushPendingPlans(): Promise<void> {
    if (this.flushing || !this.active) return Promise.resolve();
    this.flushing = true;
    return this.track(
      (async () => {
        try {
          await this.replayDeletes().catch((error: unknown) => {
            if (this.active) console.error("[planSync] delete replay failed", error);
          });
          for (const plan of this.store.getState().plans) {
            if (!this.active) return;
            if (planDb.pendingPlanIds.has(plan.id)) await this.syncPlan(plan);
          }
        } finally {
          this.flushing = false;
        }
      })(),
    );
  }
}
