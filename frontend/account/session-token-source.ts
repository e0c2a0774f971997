// Where the session's bearer token is kept. The browser build keeps it in local storage, read
// synchronously so that a restart restores the session before the first render; the desktop build
// keeps it in the desktop's secret store, which answers later and makes the store wait in `hydrate`.
import { isDesktopShell } from "../shell/api";
import { desktopTokenSource } from "./desktop-token-source";
import { AUTH_TOKEN_KEY, keyStore, type KeyStore } from "./local-keys";

export interface SessionTokenSource {
  /** The stored token, or null; a promise when the store behind it answers later. */
  read(): string | null | Promise<string | null>;
  write(token: string): void | Promise<void>;
  clear(): void | Promise<void>;
}

/** A token source over local storage (or any guarded key store). */
export function localTokenSource(keys: KeyStore = keyStore()): SessionTokenSource {
  return {
    read: () => keys.read(AUTH_TOKEN_KEY),
    write: (token) => keys.write(AUTH_TOKEN_KEY, token),
    clear: () => keys.remove(AUTH_TOKEN_KEY),
  };
}

let chosen: SessionTokenSource | undefined;

// Chosen on first use, not at import: the page's bridge is asked for only when a token is.
function buildSource(): SessionTokenSource {
  chosen ??= isDesktopShell() ? desktopTokenSource() : localTokenSource();
  return chosen;
}

/** The token source of this build. */
export const sessionTokenSource: SessionTokenSource = {
  read: () => buildSource().read(),
  write: (token) => buildSource().write(token),
  clear: () => buildSource().clear(),
};
