// The desktop build's token source: the bearer token lives in the desktop's secret store, reached
// through three native commands, and never in local storage. When the store cannot be reached the
// token lives in memory for this run only; the next start signs in again, and nothing but the
// session is lost. A sign-out whose removal the store refused is remembered (as a mark, never the
// token) and the removal is made at the next start before the store's token is read as a session.
import { invokeNative } from "../shell/api";
import { AUTH_TOKEN_KEY, keyStore, type KeyStore } from "./local-keys";

/** Set while the secret store still holds a token that was signed out. */
export const TOKEN_CLEAR_PENDING_KEY = "benthorix.auth.tokenClearPending";
import type { SessionTokenSource } from "./session-token-source";

export const SECRET_STORE_WARNING = "[auth] secret store unavailable; the session lasts until the app closes";

type Invoke = <T>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

export interface DesktopTokenSourceOptions {
  keys?: KeyStore;
  invoke?: Invoke;
  warn?: (message: string) => void;
}

export function desktopTokenSource(options: DesktopTokenSourceOptions = {}): SessionTokenSource {
  const keys = options.keys ?? keyStore();
  const invoke: Invoke = options.invoke ?? invokeNative;
  const warn = options.warn ?? ((message: string) => console.warn(message));
  let isMemoryOnly = false;
  let memoryToken: string | null = null;

  // From the first failure on, this run keeps the token in memory; the warning is given once.
  const fallBack = (token: string | null) => {
    if (!isMemoryOnly) warn(SECRET_STORE_WARNING);
    isMemoryOnly = true;
    memoryToken = token;
  };

  return {
    async read() {
      // A token an earlier build kept in local storage moves to the store and leaves local storage.
      const legacy = keys.read(AUTH_TOKEN_KEY);
      if (legacy !== null) keys.remove(AUTH_TOKEN_KEY);
      if (keys.read(TOKEN_CLEAR_PENDING_KEY) !== null) {
        // The store's token was signed out: it goes first, and is no session even if it stays.
        try {
          await invoke("session_token_clear");
          keys.remove(TOKEN_CLEAR_PENDING_KEY);
        } catch {
          fallBack(null);
        }
        return null;
      }
      try {
        if (legacy) {
          await invoke("session_token_set", { token: legacy });
          return legacy;
        }
        const stored = await invoke<unknown>("session_token_get");
        return typeof stored === "string" && stored !== "" ? stored : null;
      } catch {
        fallBack(legacy || null);
        return memoryToken;
      }
    },
    async write(token) {
      if (isMemoryOnly) {
        memoryToken = token;
        return;
      }
      try {
        await invoke("session_token_set", { token });
        // The signed-out token is replaced, so there is nothing left to remove.
        keys.remove(TOKEN_CLEAR_PENDING_KEY);
      } catch {
        fallBack(token);
      }
    },
    async clear() {
      memoryToken = null;
      // Marked before asking, so that a run that ends before the store answers still removes it.
      keys.write(TOKEN_CLEAR_PENDING_KEY, "1");
      try {
        await invoke("session_token_clear");
        keys.remove(TOKEN_CLEAR_PENDING_KEY);
      } catch {
        // The store keeps the token until the next start removes it.
      }
    },
  };
}
