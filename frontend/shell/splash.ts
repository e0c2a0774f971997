// Retiring the desktop's splash window: one shared dismissal per page load, which never holds the
// interface (a failing or silent command counts as done after its time limit).
import { invokeNative, isDesktopShell } from "./api";

export const SPLASH_DISMISS_LIMIT_MS = 6000;

export interface SplashDeps {
  isDesktop: () => boolean;
  invoke: (cmd: string) => Promise<unknown>;
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
  log: (message: string, error: unknown) => void;
}

const defaultDeps: SplashDeps = {
  isDesktop: isDesktopShell,
  invoke: (cmd) => invokeNative(cmd),
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  log: (message, error) => console.error(message, error),
};

let deps: SplashDeps = defaultDeps;
let dismissal: Promise<void> | undefined;
let settle: () => void = () => {};
let settled = new Promise<void>((resolve) => (settle = resolve));

/** Settles once the page load's dismissal has, without starting one. */
export function splashDismissed(): Promise<void> {
  return settled;
}

/**
 * Asks the desktop host to close the splash and show the main window, once per page load: in the
 * desktop build `close_splashscreen` raced against 6000 ms, a failure or the time limit logged and
 * counted as done; in a browser done at once.
 */
export function dismissSplash(): Promise<void> {
  if (dismissal) return dismissal;
  if (!deps.isDesktop()) {
    dismissal = Promise.resolve();
    settle();
    return dismissal;
  }
  const { invoke, setTimeout, clearTimeout, log } = deps;
  dismissal = new Promise<void>((resolve) => {
    let settled = false;
    const finish = (error?: unknown) => {
      if (settled) return;
      settled = true;
      clearTimeout(limit);
      if (error !== undefined) log("[splash] could not dismiss the splash window", error);
      resolve();
      settle();
    };
    const limit = setTimeout(() => finish(new Error("close_splashscreen did not answer within 6000 ms")), SPLASH_DISMISS_LIMIT_MS);
    invoke("close_splashscreen").then(
      () => finish(),
      (error: unknown) => finish(error ?? new Error("close_splashscreen failed")),
    );
  });
  return dismissal;
}

/** Replaces the dismissal's dependencies and forgets the page load's dismissal (tests). */
export function resetSplash(next: Partial<SplashDeps> = {}): void {
  deps = { ...defaultDeps, ...next };
  dismissal = undefined;
  settled = new Promise<void>((resolve) => (settle = resolve));
}
