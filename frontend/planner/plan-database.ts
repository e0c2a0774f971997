// The plans kept on the device: one IndexedDB database for the signed-in user's plans and the
// deletions the service has not confirmed yet, the key naming whose plans it holds, and a holding
// database where another user's unsent work waits for that user's next sign-in.
import { openDB, type DBSchema, type IDBPDatabase } from "idb";

import { decodePlanPayload, encodePlanPayload, payloadText, type StoredPlanPayload } from "./plan-payload";
import type { PlanRecord } from "./plan-model";

export const PLAN_DB_NAME = "benthorix-plans";
export const PLAN_DB_VERSION = 1;
export const HELD_DB_NAME = "benthorix-plans-held";
export const PLAN_USER_KEY = "benthorix.plans.userId";

export const NO_INDEXEDDB = "IndexedDB is unavailable. Plans cannot be stored locally.";
export const OPEN_FAILED = "Could not open the plan database.";
export const REQUEST_FAILED = "IndexedDB request failed.";
export const TRANSACTION_FAILED = "IndexedDB transaction failed.";
export const TRANSACTION_ABORTED = "IndexedDB transaction aborted.";

export interface PlanRow {
  id: string;
  payload: StoredPlanPayload;
  pending: boolean;
  /** Milliseconds since the epoch of the write. */
  updatedAt: number;
}

export interface PlanTombstone {
  serverPlanId: string;
  deletedAt: number;
}

interface PlanDbSchema extends DBSchema {
  plans: { key: string; value: PlanRow };
  tombstones: { key: string; value: PlanTombstone };
}

/** One user's unsent rows and unconfirmed deletions, set aside while another user is signed in. */
export interface HeldPlans {
  userId: string;
  rows: PlanRow[];
  tombstones: PlanTombstone[];
}

interface HeldDbSchema extends DBSchema {
  held: { key: string; value: HeldPlans };
}

/** Ids of the plans whose row holds edits the service has not confirmed. */
export const pendingPlanIds = new Set<string>();

function indexedDbOrThrow(): IDBFactory {
  if (typeof indexedDB === "undefined" || indexedDB === null) throw new Error(NO_INDEXEDDB);
  return indexedDB;
}

/** The database's texts for a failure of IndexedDB; our own errors pass unchanged. */
function dbError(error: unknown): Error {
  if (error instanceof Error && !(error instanceof DOMException) && error.name === "Error") return error;
  const name = (error as { name?: unknown })?.name;
  if (name === "AbortError") return new Error(TRANSACTION_ABORTED);
  if (name === "TransactionInactiveError" || name === "ReadOnlyError") return new Error(TRANSACTION_FAILED);
  return new Error(REQUEST_FAILED);
}

async function guarded<T>(work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    throw dbError(error);
  }
}

/** The upgrade steps from `oldVersion` up to the current version. */
export function upgradePlanDatabase(
  db: { createObjectStore(name: string, options: IDBObjectStoreParameters): unknown },
  oldVersion: number,
  newVersion: number = PLAN_DB_VERSION,
): void {
  for (let step = oldVersion; step < newVersion; step++) {
    if (step === 0) {
      db.createObjectStore("plans", { keyPath: "id" });
      db.createObjectStore("tombstones", { keyPath: "serverPlanId" });
    } else {
      throw new Error(`No upgrade path from plan schema version ${step}.`);
    }
  }
}

let connection: Promise<IDBPDatabase<PlanDbSchema>> | null = null;

/** The one shared connection; a failed open, or another tab's upgrade, makes the next use open again. */
function planDb(): Promise<IDBPDatabase<PlanDbSchema>> {
  if (connection) return connection;
  indexedDbOrThrow();
  let upgradeError: Error | null = null;
  const opening = openDB<PlanDbSchema>(PLAN_DB_NAME, PLAN_DB_VERSION, {
    upgrade(db, oldVersion, _newVersion, transaction) {
      try {
        upgradePlanDatabase(db as never, oldVersion);
      } catch (error) {
        upgradeError = error as Error;
        transaction.abort();
      }
    },
    blocking() {
      forget(opening);
    },
    terminated() {
      forget(opening);
    },
  }).then(
    (db) => db,
    (error: unknown) => {
      forget(opening);
      throw upgradeError ?? (error instanceof Error && error.message === NO_INDEXEDDB ? error : new Error(OPEN_FAILED));
    },
  );
  connection = opening;
  return opening;
}

function forget(opening: Promise<IDBPDatabase<PlanDbSchema>>): void {
  if (connection !== opening) return;
  connection = null;
  opening.then((db) => db.close()).catch(() => undefined);
}

/** Closes and forgets the shared connections (tests, and before deleting the databases). */
export function closePlanDatabase(): void {
  if (connection) forget(connection);
  if (heldConnection) {
    const held = heldConnection;
    heldConnection = null;
    held.then((db) => db.close()).catch(() => undefined);
  }
}

function rowOf(plan: PlanRecord, pending: boolean, updatedAt: number): PlanRow {
  return { id: plan.id, payload: encodePlanPayload(plan), pending, updatedAt };
}

function markPending(id: string, pending: boolean): void {
  if (pending) pendingPlanIds.add(id);
  else pendingPlanIds.delete(id);
}

/** Every stored plan, newest write first; rebuilds `pendingPlanIds`. Unreadable rows are skipped. */
export async function loadLocalPlans(): Promise<PlanRecord[]> {
  const db = await planDb();
  const rows = await guarded(() => db.getAll("plans"));
  rows.sort((a, b) => (b.updatedAt ?? 0) - (a.updatedAt ?? 0));
  pendingPlanIds.clear();
  const plans: PlanRecord[] = [];
  for (const row of rows) {
    const plan = decodePlanPayload(row?.payload);
    if (!plan || plan.id !== row.id) {
      console.warn("[planDb] unreadable stored plan skipped", row?.id);
      continue;
    }
    if (row.pending) pendingPlanIds.add(row.id);
    plans.push(plan);
  }
  return plans;
}

export async function writeLocalPlan(plan: PlanRecord, pending: boolean): Promise<void> {
  const db = await planDb();
  await guarded(() => db.put("plans", rowOf(plan, pending, Date.now())));
  markPending(plan.id, pending);
}

/** Puts all rows in one transaction with one shared time. */
export async function mirrorLocalPlans(plans: readonly PlanRecord[], pending: boolean): Promise<void> {
  if (plans.length === 0) return;
  const db = await planDb();
  const now = Date.now();
  await guarded(async () => {
    const tx = db.transaction("plans", "readwrite");
    await Promise.all([...plans.map((plan) => tx.store.put(rowOf(plan, pending, now))), tx.done]);
  });
  for (const plan of plans) markPending(plan.id, pending);
}

/**
 * Marks the row confirmed when it still holds this plan's payload; a row written with a newer
 * edit meanwhile stays pending. True when the row was confirmed.
 */
export async function confirmLocalPlan(plan: PlanRecord): Promise<boolean> {
  const db = await planDb();
  const pushed = encodePlanPayload(plan);
  const confirmed = await guarded(async () => {
    const tx = db.transaction("plans", "readwrite");
    const stored = await tx.store.get(plan.id);
    // No row: the plan was deleted meanwhile, and confirming must not bring it back.
    if (!stored || payloadText(stored.payload) !== payloadText(pushed)) {
      tx.abort();
      await tx.done.catch(() => undefined);
      return false;
    }
    await Promise.all([tx.store.put(rowOf(plan, false, Date.now())), tx.done]);
    return true;
  });
  if (confirmed) pendingPlanIds.delete(plan.id);
  return confirmed;
}

/** Deletes the row and, for a linked plan, records its tombstone, in one transaction. */
export async function deleteLocalPlan(plan: Pick<PlanRecord, "id" | "serverPlanId">): Promise<void> {
  const db = await planDb();
  await guarded(async () => {
    const tx = db.transaction(["plans", "tombstones"], "readwrite");
    const work: Promise<unknown>[] = [tx.objectStore("plans").delete(plan.id)];
    if (plan.serverPlanId) work.push(tx.objectStore("tombstones").put({ serverPlanId: plan.serverPlanId, deletedAt: Date.now() }));
    await Promise.all([...work, tx.done]);
  });
  pendingPlanIds.delete(plan.id);
}

export async function pruneLocalPlans(plans: readonly Pick<PlanRecord, "id">[]): Promise<void> {
  if (plans.length === 0) return;
  const db = await planDb();
  await guarded(async () => {
    const tx = db.transaction("plans", "readwrite");
    await Promise.all([...plans.map((plan) => tx.store.delete(plan.id)), tx.done]);
  });
  for (const plan of plans) pendingPlanIds.delete(plan.id);
}

export async function readTombstones(): Promise<string[]> {
  const db = await planDb();
  const stones = await guarded(() => db.getAll("tombstones"));
  return stones.map((stone) => stone.serverPlanId);
}

export async function clearTombstone(serverPlanId: string): Promise<void> {
  const db = await planDb();
  await guarded(() => db.delete("tombstones", serverPlanId));
}

export async function clearPlanDatabase(): Promise<void> {
  const db = await planDb();
  await guarded(async () => {
    const tx = db.transaction(["plans", "tombstones"], "readwrite");
    await Promise.all([tx.objectStore("plans").clear(), tx.objectStore("tombstones").clear(), tx.done]);
  });
  pendingPlanIds.clear();
}

// ---- Whose plans the database holds -------------------------------------------------------------

function readOwnerKey(): string | null {
  try {
    const value = localStorage.getItem(PLAN_USER_KEY);
    return value === null || value === "" ? null : value;
  } catch {
    return null;
  }
}

function writeOwnerKey(userId: string): void {
  try {
    localStorage.setItem(PLAN_USER_KEY, userId);
  } catch {
    // A device without local storage keeps the plans of whoever signs in.
  }
}

/** The user whose plans the database holds, or null when no owner is recorded. */
export function planDatabaseOwner(): string | null {
  return readOwnerKey();
}

export interface PlanUserSwitch {
  /** Another user's plans were held; the store must start empty. */
  changed: boolean;
  /** False when another user's unsent work could not be set aside: the database must not be used. */
  usable: boolean;
}

/**
 * Makes the database the given user's. Another user's unsent rows and unconfirmed deletions are
 * set aside first, then the database is cleared; when the set-aside fails nothing is cleared and the
 * database stays the other user's. A missing owner key clears nothing.
 */
export async function switchPlanUser(userId: string): Promise<PlanUserSwitch> {
  const owner = readOwnerKey();
  if (owner === null || owner === userId) {
    writeOwnerKey(userId);
    return { changed: false, usable: true };
  }
  try {
    await setAsidePlans(owner);
  } catch {
    console.error("[plans] could not set aside another user's plans");
    return { changed: true, usable: false };
  }
  await clearPlanDatabase();
  writeOwnerKey(userId);
  return { changed: true, usable: true };
}

// ---- The holding database -------------------------------------------------------------------------

let heldConnection: Promise<IDBPDatabase<HeldDbSchema>> | null = null;

function heldDb(): Promise<IDBPDatabase<HeldDbSchema>> {
  if (heldConnection) return heldConnection;
  indexedDbOrThrow();
  const opening = openDB<HeldDbSchema>(HELD_DB_NAME, 1, {
    upgrade(db) {
      db.createObjectStore("held", { keyPath: "userId" });
    },
    blocking() {
      if (heldConnection === opening) heldConnection = null;
      void opening.then((db) => db.close());
    },
  }).catch(() => {
    if (heldConnection === opening) heldConnection = null;
    throw new Error(OPEN_FAILED);
  });
  heldConnection = opening;
  return opening;
}

function mergeById<T>(older: readonly T[], newer: readonly T[], key: (item: T) => string): T[] {
  const merged = new Map<string, T>();
  for (const item of older) merged.set(key(item), item);
  for (const item of newer) merged.set(key(item), item);
  return [...merged.values()];
}

/** Moves `userId`'s pending rows and tombstones from the plan database into the holding database. */
async function setAsidePlans(userId: string): Promise<void> {
  const db = await planDb();
  const [rows, tombstones] = await guarded(async () => {
    const tx = db.transaction(["plans", "tombstones"], "readonly");
    const found = await Promise.all([tx.objectStore("plans").getAll(), tx.objectStore("tombstones").getAll()]);
    await tx.done;
    return found;
  });
  const pending = rows.filter((row) => row?.pending === true);
  if (pending.length === 0 && tombstones.length === 0) return;
  const held = await heldDb();
  await guarded(async () => {
    const tx = held.transaction("held", "readwrite");
    const before = await tx.store.get(userId);
    const record: HeldPlans = {
      userId,
      rows: mergeById(before?.rows ?? [], pending, (row) => row.id),
      tombstones: mergeById(before?.tombstones ?? [], tombstones, (stone) => stone.serverPlanId),
    };
    await Promise.all([tx.store.put(record), tx.done]);
  });
}

/**
 * Puts the user's set-aside rows (pending) and tombstones back into the plan database and drops
 * them from the holding database. A stored row written later than the held one is kept.
 */
export async function restoreHeldPlans(userId: string): Promise<void> {
  const held = await heldDb();
  const record = await guarded(() => held.get("held", userId));
  if (!record) return;
  const db = await planDb();
  await guarded(async () => {
    const tx = db.transaction(["plans", "tombstones"], "readwrite");
    const plans = tx.objectStore("plans");
    const work: Promise<unknown>[] = [];
    for (const row of record.rows) {
      work.push(
        plans.get(row.id).then((stored) => {
          if (!stored || (stored.updatedAt ?? 0) <= row.updatedAt) return plans.put({ ...row, pending: true });
          return undefined;
        }),
      );
    }
    for (const stone of record.tombstones) work.push(tx.objectStore("tombstones").put(stone));
    await Promise.all([...work, tx.done]);
  });
  await guarded(() => held.delete("held", userId));
}

/** Forgets what is held for a user (their account was deleted). */
export async function dropHeldPlans(userId: string): Promise<void> {
  const held = await heldDb();
  await guarded(() => held.delete("held", userId));
}

/** The held record of a user, for tests and diagnostics only. */
export async function readHeldPlans(userId: string): Promise<HeldPlans | undefined> {
  const held = await heldDb();
  return guarded(() => held.get("held", userId));
}

/**
 * Links a row to its server plan where the row now lies: in the plan database while it is the
 * owner's, else in the owner's held record (a creation answered after its user signed out).
 */
export async function linkStoredPlan(ownerUserId: string | null, planId: string, serverPlanId: string): Promise<void> {
  const link = (row: PlanRow): PlanRow => ({
    ...row,
    payload: { ...row.payload, plan: { ...row.payload.plan, serverPlanId } },
  });
  if (ownerUserId === null || readOwnerKey() === ownerUserId) {
    const db = await planDb();
    await guarded(async () => {
      const tx = db.transaction("plans", "readwrite");
      const row = await tx.store.get(planId);
      if (row) await tx.store.put(link(row));
      await tx.done;
    });
    return;
  }
  const held = await heldDb();
  await guarded(async () => {
    const tx = held.transaction("held", "readwrite");
    const record = await tx.store.get(ownerUserId);
    if (record) await tx.store.put({ ...record, rows: record.rows.map((row) => (row.id === planId ? link(row) : row)) });
    await tx.done;
  });
}
