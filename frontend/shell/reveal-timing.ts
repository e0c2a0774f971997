// When the interface comes out from under the boot veil: not before the session is restored, not
// before a minimum veil time (so the veil never flashes), and with the splash window dismissed;
// the splash goes after 2500 ms even when the restore hangs.
import { useEffect, useRef, useState } from "react";

import { systemClock, type Clock } from "./connectivity";
import { dismissSplash } from "./splash";

export const SPLASH_FALLBACK_MS = 2500;
export const FRAME_WAIT_LIMIT_MS = 350;
export const MIN_VEIL_PHONE_MS = 2000;
export const MIN_VEIL_MS = 500;

export type RevealState = "veiled" | "revealing" | "done";

export interface Frames {
  request: (run: () => void) => unknown;
  cancel: (handle: unknown) => void;
  isPageHidden: () => boolean;
}

export const browserFrames: Frames = {
  request: (run) => requestAnimationFrame(() => run()),
  cancel: (handle) => cancelAnimationFrame(handle as number),
  isPageHidden: () => typeof document !== "undefined" && document.visibilityState === "hidden",
};

export interface RevealOptions {
  clock?: Pick<Clock, "now" | "setTimeout" | "clearTimeout">;
  frames?: Frames;
  isPhone: () => boolean;
  dismiss?: () => Promise<void>;
  /** The veil may start to exit. */
  onReveal: () => void;
}

export interface RevealTiming {
  /** The session has been restored. */
  restored: () => void;
  stop: () => void;
}

/** Starts the reveal timing at mount. */
export function startRevealTiming(options: RevealOptions): RevealTiming {
  const clock = options.clock ?? systemClock;
  const frames = options.frames ?? browserFrames;
  const dismiss = options.dismiss ?? dismissSplash;
  const mountedAt = clock.now();
  let stopped = false;
  let started = false;
  const timers = new Set<unknown>();
  const frameHandles = new Set<unknown>();

  const after = (ms: number) =>
    new Promise<void>((resolve) => {
      const handle = clock.setTimeout(() => {
        timers.delete(handle);
        resolve();
      }, ms);
      timers.add(handle);
    });

  // Two animation frames, at most 350 ms; none when the page is hidden (frames do not come).
  const twoFrames = () =>
    new Promise<void>((resolve) => {
      if (frames.isPageHidden()) {
        resolve();
        return;
      }
      void after(FRAME_WAIT_LIMIT_MS).then(resolve);
      const first = frames.request(() => {
        frameHandles.delete(first);
        const second = frames.request(() => {
          frameHandles.delete(second);
          resolve();
        });
        frameHandles.add(second);
      });
      frameHandles.add(first);
    });

  const fallback = clock.setTimeout(() => {
    timers.delete(fallback);
    void dismiss();
  }, SPLASH_FALLBACK_MS);
  timers.add(fallback);

  return {
    restored: () => {
      if (started || stopped) return;
      started = true;
      void (async () => {
        await twoFrames();
        if (stopped) return;
        const minimum = options.isPhone() ? MIN_VEIL_PHONE_MS : MIN_VEIL_MS;
        const remaining = Math.max(0, minimum - (clock.now() - mountedAt));
        await Promise.all([dismiss(), after(remaining)]);
        if (!stopped) options.onReveal();
      })();
    },
    stop: () => {
      stopped = true;
      for (const handle of timers) clock.clearTimeout(handle);
      for (const handle of frameHandles) frames.cancel(handle);
      timers.clear();
      frameHandles.clear();
    },
  };
}

/** The shell's reveal state: "veiled" until the timing allows, "revealing" while the veil exits. */
export function useRevealTiming(restored: boolean, isPhone: () => boolean): { state: RevealState; veilExited: () => void } {
  const [state, setState] = useState<RevealState>("veiled");
  const timing = useRef<RevealTiming | undefined>(undefined);
  const latestIsPhone = useRef(isPhone);
  latestIsPhone.current = isPhone;

  useEffect(() => {
    const started = startRevealTiming({
      isPhone: () => latestIsPhone.current(),
      onReveal: () => setState((now) => (now === "veiled" ? "revealing" : now)),
    });
    timing.current = started;
    return () => {
      started.stop();
      timing.current = undefined;
    };
  }, []);

  useEffect(() => {
    if (restored) timing.current?.restored();
  }, [restored]);

  return { state, veilExited: () => setState("done") };
}
