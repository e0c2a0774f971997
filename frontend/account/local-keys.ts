// The account side's local-storage keys and the one guarded way to touch them: a storage that is
// missing, throws (private mode, policy) or is full behaves as an empty one and never fails an
// operation, so the session then lives in memory only.

export const AUTH_TOKEN_KEY = "benthorix.auth.token";
export const AUTH_USER_KEY = "benthorix.auth.user";
export const AUTH_PENDING_KEY = "benthorix.auth.pending";
export const AUTH_RESET_KEY = "benthorix.auth.reset";
export const SIGNUP_REF_KEY = "benthorix.signup.ref";
export const PENDING_INVITE_TOKEN_KEY = "benthorix.pendingInviteToken";
/** JSON list of signed-out tokens whose sign-out has not reached the service yet. */
export const SIGN_OUT_PENDING_KEY = "benthorix.auth.signOutPending";

/** The page's local storage, or null where reaching it throws or there is none. */
export function pageStorage(): Storage | null {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

/** Guarded text access to a storage; `storage` is asked for on every call. */
export interface KeyStore {
  read(key: string): string | null;
  write(key: string, value: string): void;
  remove(key: string): void;
}

export function keyStore(storage: () => Storage | null = pageStorage): KeyStore {
  return {
    read(key) {
      try {
        return storage()?.getItem(key) ?? null;
      } catch {
        return null;
      }
    },
    write(key, value) {
      try {
        storage()?.setItem(key, value);
      } catch {
        // Full or refused: the value lives in memory only.
      }
    },
    remove(key) {
      try {
        storage()?.removeItem(key);
      } catch {
        // Nothing stored can be reached, so nothing is left to remove.
      }
    },
  };
}

/** Parsed JSON of a stored value, or undefined when absent or not JSON. */
export function readJson(keys: KeyStore, key: string): unknown {
  const text = keys.read(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}
