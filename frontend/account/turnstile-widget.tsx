// The bot-check widget: the vendor's explicit-render script, loaded once per page, rendering one
// widget per form with the status line the form shows beside it.
import "./account.css";
import { useEffect, useRef, useState } from "react";

import { Icon } from "../common-ui/icon";
import { themeStore } from "../common-ui/theme";
import { botCheckScriptUrl, type BotCheck, type BotCheckAction } from "./bot-check";

/** The part of the vendor's API the forms use. */
export interface TurnstileApi {
  render(container: HTMLElement, options: TurnstileRenderOptions): string | undefined;
  reset(widgetId?: string): void;
  remove(widgetId?: string): void;
}

export interface TurnstileRenderOptions {
  sitekey: string;
  action: string;
  theme: "light" | "dark";
  size: "flexible";
  appearance: "interaction-only";
  callback: (token: string) => void;
  "expired-callback": () => void;
  "error-callback": () => boolean;
  "timeout-callback": () => void;
  "before-interactive-callback": () => void;
  "after-interactive-callback": () => void;
}

declare global {
  interface Window {
    turnstile?: TurnstileApi;
  }
}

export const SCRIPT_WITHOUT_API = "Turnstile script loaded without installing its API.";
export const SCRIPT_FAILED = "Turnstile script failed to load.";

let loading: Promise<TurnstileApi> | null = null;

/** The widget API: the one already on the page, else one shared load of the script. */
export function loadTurnstile(src: string = botCheckScriptUrl): Promise<TurnstileApi> {
  if (window.turnstile) return Promise.resolve(window.turnstile);
  if (loading) return loading;
  const load = new Promise<TurnstileApi>((resolve, reject) => {
    const script = document.createElement("script");
    script.src = src;
    script.async = true;
    script.defer = true;
    script.onload = () => (window.turnstile ? resolve(window.turnstile) : reject(new Error(SCRIPT_WITHOUT_API)));
    script.onerror = () => {
      script.remove();
      reject(new Error(SCRIPT_FAILED));
    };
    document.head.appendChild(script);
  });
  loading = load;
  // A failed load is forgotten, so that the next render tries again.
  load.catch(() => {
    if (loading === load) loading = null;
  });
  return load;
}

/** Forgets the shared load (tests). */
export function forgetTurnstileLoad(): void {
  loading = null;
}

export type WidgetState = "checking" | "interactive" | "verified" | "failed";

const STATUS: Record<WidgetState, { text: string; icon: "check" | "warning" | "shield" | null }> = {
  checking: { text: "Checking you are not a bot", icon: null },
  interactive: { text: "Tick the box below to continue", icon: "shield" },
  verified: { text: "Verified", icon: "check" },
  failed: { text: "Check did not complete", icon: "warning" },
};

export interface TurnstileWidgetProps {
  siteKey: string;
  action: BotCheckAction;
  theme?: "light" | "dark";
  resetSignal: number;
  onToken(token: string): void;
  onExpire(): void;
  onError(reason: string): void;
}

function documentTheme(): "light" | "dark" {
  return themeStore().getState().resolved === "light" ? "light" : "dark";
}

export function TurnstileWidget({ siteKey, action, theme, resetSignal, onToken, onExpire, onError }: TurnstileWidgetProps) {
  const frame = useRef<HTMLDivElement>(null);
  const [state, setState] = useState<WidgetState>("checking");
  // A reset while nothing is rendered (the script failed) loads and renders anew.
  const [attempt, setAttempt] = useState(0);
  const widget = useRef<{ api: TurnstileApi; id: string | undefined } | null>(null);
  const handledSignal = useRef(resetSignal);
  const callbacks = useRef({ onToken, onExpire, onError });
  callbacks.current = { onToken, onExpire, onError };
  const usedTheme = theme ?? documentTheme();

  useEffect(() => {
    let isLive = true;
    setState("checking");
    loadTurnstile().then(
      (api) => {
        if (!isLive || !frame.current) return;
        const id = api.render(frame.current, {
          sitekey: siteKey,
          action,
          theme: usedTheme,
          size: "flexible",
          appearance: "interaction-only",
          callback: (token) => {
            setState("verified");
            callbacks.current.onToken(token);
          },
          "expired-callback": () => {
            setState("checking");
            callbacks.current.onExpire();
          },
          "error-callback": () => {
            setState("failed");
            callbacks.current.onExpire();
            callbacks.current.onError("challenge");
            return true;
          },
          "timeout-callback": () => {
            setState("checking");
            callbacks.current.onExpire();
          },
          "before-interactive-callback": () => setState("interactive"),
          "after-interactive-callback": () => setState("checking"),
        });
        widget.current = { api, id };
      },
      () => {
        if (!isLive) return;
        setState("failed");
        callbacks.current.onError("load");
      },
    );
    return () => {
      isLive = false;
      const rendered = widget.current;
      widget.current = null;
      if (rendered) {
        try {
          rendered.api.remove(rendered.id);
        } catch {
          // The widget goes with its frame either way.
        }
      }
      callbacks.current.onExpire();
    };
  }, [siteKey, action, usedTheme, attempt]);

  useEffect(() => {
    if (resetSignal === handledSignal.current) return;
    handledSignal.current = resetSignal;
    const rendered = widget.current;
    if (!rendered) {
      setAttempt((count) => count + 1);
      return;
    }
    callbacks.current.onExpire();
    setState("checking");
    rendered.api.reset(rendered.id);
  }, [resetSignal]);

  const status = STATUS[state];
  return (
    <div className="turnstile" data-state={state}>
      <div ref={frame} className="turnstile__frame" data-action={action} />
      <p className="turnstile__status" role="status" aria-live="polite">
        <Icon name={status.icon ?? "spinner"} size={16} className={status.icon ? undefined : "turnstile__spinner"} />
        <span>{status.text}</span>
      </p>
    </div>
  );
}

export const BOT_CHECK_RELOAD_HINT = "The security check could not finish. Reload the page and try again.";

export interface BotCheckStatusProps {
  check: BotCheck;
  online: boolean;
  /** The id of the hint, which the form's submit button names in `aria-describedby`. */
  hintId: string;
}

/** What a protected form shows under itself: nothing without a check, else the widget and its hint. */
export function BotCheckStatus({ check, online, hintId }: BotCheckStatusProps) {
  if (!check.required) return null;
  return (
    <div className="bot-check">
      <TurnstileWidget
        siteKey={check.siteKey}
        action={check.action}
        resetSignal={check.resetSignal}
        onToken={check.onToken}
        onExpire={check.onExpire}
        onError={check.onError}
      />
      {online && check.state === "failed" ? (
        <p className="bot-check__hint" id={hintId}>
          {BOT_CHECK_RELOAD_HINT}
        </p>
      ) : null}
    </div>
  );
}
