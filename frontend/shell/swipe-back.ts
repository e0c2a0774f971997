// The phone's edge swipe back: touches from the left edge move the current page aside like a sheet
// and, released far or fast enough, go to the back target.
import { useEffect, useRef, type RefObject } from "react";

import { swipeCommits, swipePhase, swipeStyle, type TouchSample } from "./frame-navigation";
import { prefersReducedMotion } from "./screen-class";

export const SWIPE_SETTLE_MS = 200;
const SETTLE_EASING = "cubic-bezier(0.215, 0.61, 0.355, 1)";

export interface SwipeBackOptions {
  enabled: boolean;
  /** The element that moves; read when the gesture activates. */
  sheet: RefObject<HTMLElement | null>;
  /** The gesture activated: the back target's page should render underneath. */
  onActivate: () => void;
  /** The sheet settled at the full width: navigate. */
  onCommit: () => void;
  /** The sheet settled back at 0, or the gesture ended otherwise. */
  onReset: () => void;
}

function sampleOf(event: TouchEvent): TouchSample {
  const touch = event.touches[0] ?? event.changedTouches[0]!;
  return { t: event.timeStamp, x: touch.clientX, y: touch.clientY };
}

function clearSheet(sheet: HTMLElement | null): void {
  if (!sheet) return;
  sheet.style.removeProperty("--swipe-x");
  sheet.style.removeProperty("--swipe-progress");
  sheet.style.removeProperty("transition");
}

export function useSwipeBack(options: SwipeBackOptions): void {
  const latest = useRef(options);
  latest.current = options;

  useEffect(() => {
    if (!options.enabled) return;
    let samples: TouchSample[] = [];
    let active = false;
    let tracking = false;
    let settling: number | undefined;

    const bodyWidth = () => document.body.clientWidth || window.innerWidth;
    const apply = (distance: number) => {
      const sheet = latest.current.sheet.current;
      if (!sheet) return;
      const style = swipeStyle(distance, bodyWidth());
      sheet.style.setProperty("--swipe-x", style["--swipe-x"]);
      sheet.style.setProperty("--swipe-progress", style["--swipe-progress"]);
    };
    const end = () => {
      samples = [];
      active = false;
      tracking = false;
    };

    const onStart = (event: TouchEvent) => {
      if (settling !== undefined || event.touches.length !== 1) {
        end();
        return;
      }
      samples = [sampleOf(event)];
      tracking = swipePhase(samples, true) === "armed";
      active = false;
    };
    const onMove = (event: TouchEvent) => {
      if (!tracking) return;
      if (event.touches.length !== 1) {
        if (active) settle(false);
        end();
        return;
      }
      samples.push(sampleOf(event));
      if (!active) {
        const phase = swipePhase(samples, true);
        if (phase === "dropped" || phase === "idle") {
          end();
          return;
        }
        if (phase !== "active") return;
        active = true;
        latest.current.onActivate();
      }
      if (event.cancelable) event.preventDefault();
      apply(samples[samples.length - 1]!.x - samples[0]!.x);
    };
    const settle = (commit: boolean) => {
      const sheet = latest.current.sheet.current;
      const reduced = prefersReducedMotion();
      if (sheet) sheet.style.transition = reduced ? "none" : `transform ${SWIPE_SETTLE_MS}ms ${SETTLE_EASING}`;
      apply(commit ? bodyWidth() : 0);
      settling = window.setTimeout(
        () => {
          settling = undefined;
          clearSheet(latest.current.sheet.current);
          if (commit) latest.current.onCommit();
          else latest.current.onReset();
        },
        reduced ? 0 : SWIPE_SETTLE_MS,
      );
    };
    const onEnd = (event: TouchEvent) => {
      if (!tracking) return;
      if (active) {
        if (event.type === "touchend") samples.push(sampleOf(event));
        settle(event.type === "touchend" && swipeCommits(samples, bodyWidth()));
      }
      end();
    };

    document.addEventListener("touchstart", onStart, { passive: true });
    document.addEventListener("touchmove", onMove, { passive: false });
    document.addEventListener("touchend", onEnd);
    document.addEventListener("touchcancel", onEnd);
    return () => {
      document.removeEventListener("touchstart", onStart);
      document.removeEventListener("touchmove", onMove);
      document.removeEventListener("touchend", onEnd);
      document.removeEventListener("touchcancel", onEnd);
      if (settling !== undefined) window.clearTimeout(settling);
      clearSheet(latest.current.sheet.current);
    };
  }, [options.enabled]);
}
