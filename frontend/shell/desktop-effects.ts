// What the shell tells the desktop host, and what it takes from it: the help page of the current
// screen, the status bar while a full-screen dialog is open, and deep links. Every call is desktop
// only, and a failing call is ignored (deep links log once and are then off).
import { useEffect, useRef } from "react";
import { useLocation, useNavigate } from "react-router";

import { invokeNative, isDesktopShell } from "./api";
import { webAppHost } from "./build-settings";
import { helpPathFor, lastAcceptedDeepLink } from "./routes";

export const FULLSCREEN_EVENT = "benthorix:fullscreen";

function ignoreFailure(call: Promise<unknown>): void {
  call.catch(() => undefined);
}

/** Sends `set_help_context` with the handbook page of every new path. */
export function useHelpContext(path: string): void {
  useEffect(() => {
    if (!isDesktopShell()) return;
    ignoreFailure(invokeNative("set_help_context", { path: helpPathFor(path) }));
  }, [path]);
}

/** Hides the status bar while a full-screen dialog says it is open, and shows it at unmount. */
export function useStatusBar(): void {
  useEffect(() => {
    if (!isDesktopShell()) return;
    const send = (hidden: boolean) => ignoreFailure(invokeNative("set_status_bar_hidden", { hidden }));
    const listener = (event: Event) => {
      const detail = (event as CustomEvent<{ open?: unknown } | null>).detail;
      send(detail?.open === true);
    };
    window.addEventListener(FULLSCREEN_EVENT, listener);
    return () => {
      window.removeEventListener(FULLSCREEN_EVENT, listener);
      send(false);
    };
  }, []);
}

// The launch URL is taken at most once per page load, even when the root mounts again.
let launchUrlsTaken = false;

/** Forgets that the launch URLs were taken (tests). */
export function resetDeepLinks(): void {
  launchUrlsTaken = false;
}

type Binder = typeof import("./deep-link-binding").bindDeepLinks;
const loadBinder = async (): Promise<Binder> => (await import("./deep-link-binding")).bindDeepLinks;

/** Opens the last accepted URL of every list the deep-link plug-in delivers, as a new entry. */
export function useDeepLinks(load: () => Promise<Binder> = loadBinder): void {
  const navigate = useNavigate();
  const location = useLocation();
  const currentPath = useRef(location.pathname);
  currentPath.current = location.pathname;

  useEffect(() => {
    if (!isDesktopShell()) return;
    let stopped = false;
    let unbind: (() => void) | undefined;
    const withLaunch = !launchUrlsTaken;
    launchUrlsTaken = true;
    const open = (urls: unknown[]) => {
      const path = lastAcceptedDeepLink(urls, webAppHost);
      if (!stopped && path !== undefined && path !== currentPath.current) navigate(path);
    };
    load()
      .then((bind) => bind(open, withLaunch))
      .then(
        (remove) => {
          if (stopped) remove();
          else unbind = remove;
        },
        (error: unknown) => {
          if (!stopped) console.error("[deep-link] unavailable:", error);
        },
      );
    return () => {
      stopped = true;
      unbind?.();
    };
  }, [load, navigate]);
}
