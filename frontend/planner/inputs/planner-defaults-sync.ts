// Keeps the planner defaults in the signed-in account's preferences: the newer side wins at
// sign-in, and each local change is uploaded after a quiet time. A sync belongs to one user and
// token; stopping it (sign-out) drops a pending upload, so it is never sent under another session.
import { apiRequest } from "../../shell/api";
import { readPlannerDefaults, subscribePlannerDefaults, writePlannerDefaults, type PlannerDefaults } from "./planner-defaults";

export const PLANNER_DEFAULTS_UPLOAD_DELAY_MS = 1500;
export const PREFERENCES_PATH = "/api/users/me/preferences";
export const UPLOAD_FAILED_MESSAGE = "[planner defaults] could not save to the account";

export interface AccountUserWithPreferences {
  id: string;
  preferences?: { plannerDefaults?: unknown; [key: string]: unknown } | null;
  [key: string]: unknown;
}

export interface PlannerDefaultsSyncOptions<U extends AccountUserWithPreferences> {
  user: U;
  token: string;
  /** Receives the account record the service returned after an upload. */
  onUser?: (user: U) => void;
}

function accountUpdatedAt(value: unknown): number | null {
  if (typeof value !== "object" || value === null) return null;
  const updatedAt = (value as { updatedAt?: unknown }).updatedAt;
  return typeof updatedAt === "number" && Number.isFinite(updatedAt) ? updatedAt : null;
}

function browserOnline(): boolean {
  return typeof navigator === "undefined" || navigator.onLine !== false;
}

/** Starts the sync for a signed-in user; the returned function stops it. */
export function plannerDefaultsSync<U extends AccountUserWithPreferences>({ user, token, onUser }: PlannerDefaultsSyncOptions<U>): () => void {
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let waitingForOnline = false;
  let uploading = false;
  let again = false;

  const onOnline = () => {
    if (!waitingForOnline || stopped) return;
    waitingForOnline = false;
    window.removeEventListener("online", onOnline);
    void upload();
  };
  const retryWhenOnline = () => {
    if (stopped || waitingForOnline) return;
    waitingForOnline = true;
    window.addEventListener("online", onOnline);
  };

  const upload = async (): Promise<void> => {
    if (stopped) return;
    if (uploading) {
      again = true;
      return;
    }
    const local = readPlannerDefaults();
    if (!local) return;
    if (!browserOnline()) {
      retryWhenOnline();
      return;
    }
    uploading = true;
    try {
      const returned = await apiRequest<U>(PREFERENCES_PATH, { method: "PATCH", token, body: { plannerDefaults: local } });
      if (!stopped && returned && typeof returned === "object") onUser?.(returned);
    } catch {
      if (!stopped) {
        console.warn(UPLOAD_FAILED_MESSAGE);
        retryWhenOnline();
      }
    } finally {
      uploading = false;
    }
    if (again && !stopped) {
      again = false;
      void upload();
    }
  };

  const schedule = () => {
    if (stopped) return;
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      void upload();
    }, PLANNER_DEFAULTS_UPLOAD_DELAY_MS);
  };

  const account = user.preferences?.plannerDefaults;
  const accountAt = accountUpdatedAt(account);
  const local = readPlannerDefaults();
  if (accountAt !== null && (local === null || accountAt > local.updatedAt)) {
    // Written without announcing: the account already holds it.
    writePlannerDefaults(account as PlannerDefaults, false);
  } else if (local !== null && (accountAt === null || local.updatedAt > accountAt)) {
    schedule();
  }
  const unsubscribe = subscribePlannerDefaults(schedule);

  return () => {
    stopped = true;
    unsubscribe();
    if (timer !== null) clearTimeout(timer);
    timer = null;
    window.removeEventListener("online", onOnline);
  };
}
