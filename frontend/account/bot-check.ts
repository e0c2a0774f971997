/// <reference path="./build-settings.d.ts" />
// The bot check of the account forms that work without an account. The desktop page, served from
// its own scheme, has none; every other origin must send a fresh widget token with each request.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

export type BotCheckAction = "login" | "signup" | "reset" | "resend";

/** The desktop web view's one page origin. */
export const DESKTOP_PAGE_ORIGIN = "benthorix-app://localhost";

/** The vendor's explicit-render script, from the build setting. */
export const botCheckScriptUrl: string = BENTHORIX_BOTCHECK_SCRIPT_URL;

/** The public site key in use: the build's own, else its fallback (the build checks both). */
export const botCheckSiteKey: string = BENTHORIX_BOTCHECK_SITE_KEY || BENTHORIX_BOTCHECK_FALLBACK_KEY;

/** The page's origin as scheme and host; a custom scheme's URL origin reads "null" in some engines. */
export function pageOrigin(location: Pick<Location, "protocol" | "host"> = window.location): string {
  return `${location.protocol}//${location.host}`;
}

/** Whether the forms on a page of `origin` must pass the bot check. */
export function isBotCheckRequired(origin: string = pageOrigin()): boolean {
  return origin !== DESKTOP_PAGE_ORIGIN;
}

export interface BotCheck {
  action: BotCheckAction;
  required: boolean;
  siteKey: string;
  token: string | null;
  hasError: boolean;
  /** Advances on every reset; the widget starts over when it changes. */
  resetSignal: number;
  /** Not required, or a token is present. */
  ready: boolean;
  /** null when ready; "failed" after an error; else "pending". */
  state: "failed" | "pending" | null;
  /** The token for one submission (undefined when not required); the check starts over at once. */
  take(): string | undefined;
  reset(): void;
  onToken(token: string): void;
  onExpire(): void;
  onError(reason: string): void;
}

/** One form's bot check; `required` and the key stay fixed for the life of the form. */
export function useBotCheck(action: BotCheckAction, options: { required?: boolean; siteKey?: string } = {}): BotCheck {
  const [required] = useState(() => options.required ?? isBotCheckRequired());
  const [siteKey] = useState(() => options.siteKey ?? botCheckSiteKey);
  const [token, setToken] = useState<string | null>(null);
  const [hasError, setHasError] = useState(false);
  const [resetSignal, setResetSignal] = useState(0);
  // The token as last set, so that two takes in one event never hand out the same one.
  const current = useRef<string | null>(null);

  const reset = useCallback(() => {
    current.current = null;
    setToken(null);
    setHasError(false);
    setResetSignal((signal) => signal + 1);
  }, []);
  const take = useCallback(() => {
    if (!required) return undefined;
    const taken = current.current ?? undefined;
    reset();
    return taken;
  }, [required, reset]);
  const onToken = useCallback((value: string) => {
    current.current = value;
    setToken(value);
    setHasError(false);
  }, []);
  const onExpire = useCallback(() => {
    current.current = null;
    setToken(null);
  }, []);
  const onError = useCallback((_reason: string) => {
    current.current = null;
    setToken(null);
    setHasError(true);
  }, []);

  return useMemo(() => {
    const ready = !required || token !== null;
    return {
      action,
      required,
      siteKey,
      token,
      hasError,
      resetSignal,
      ready,
      state: ready ? null : hasError ? "failed" : "pending",
      take,
      reset,
      onToken,
      onExpire,
      onError,
    };
  }, [action, required, siteKey, token, hasError, resetSignal, take, reset, onToken, onExpire, onError]);
}

/** Resets every failed check when the page comes back online, so that each tries again. */
export function useResetFailedChecksOnReconnect(checks: readonly BotCheck[], online: boolean): void {
  const wasOnline = useRef(online);
  const latest = useRef(checks);
  latest.current = checks;
  useEffect(() => {
    if (online && !wasOnline.current) {
      for (const check of latest.current) if (check.state === "failed") check.reset();
    }
    wasOnline.current = online;
  }, [online]);
}
