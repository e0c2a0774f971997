// The boot veil: the cover inside the main page until the session is restored. A plain cover with
// a sweeping rail, or on a phone the full underwater scene.
import { useEffect, useRef } from "react";

import { cx } from "../common-ui/class-names";
import { TAGLINE } from "./nav-rail";

/** The exit counts as finished after this long even without a transition-end event. */
export const VEIL_EXIT_LIMIT_MS = 600;

/** The phone scene's bubbles: lane (left %), size (px), duration and delay (s). */
export const PHONE_BUBBLES: ReadonlyArray<readonly [number, number, number, number]> = [
  [12, 7, 9.5, 0],
  [23, 4, 12.5, 2.4],
  [37, 9, 8.2, 1.1],
  [49, 5, 11, 3.6],
  [61, 6, 10.2, 0.7],
  [74, 3, 13.4, 2],
  [83, 8, 9, 4.2],
  [92, 5, 11.8, 1.6],
];

export interface BootVeilProps {
  exiting: boolean;
  /** The exit finished: the veil may be removed. */
  onExited: () => void;
  /** The full scene (phones) instead of the plain cover. */
  scene: boolean;
}

export function BootVeil({ exiting, onExited, scene }: BootVeilProps) {
  const veil = useRef<HTMLDivElement>(null);
  const latestExited = useRef(onExited);
  latestExited.current = onExited;

  useEffect(() => {
    if (!exiting) return;
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      window.clearTimeout(limit);
      veil.current?.removeEventListener("transitionend", onEnd);
      latestExited.current();
    };
    const onEnd = (event: TransitionEvent) => {
      if (event.target === veil.current && event.propertyName === "opacity") finish();
    };
    const limit = window.setTimeout(finish, VEIL_EXIT_LIMIT_MS);
    veil.current?.addEventListener("transitionend", onEnd);
    return () => {
      done = true;
      window.clearTimeout(limit);
      veil.current?.removeEventListener("transitionend", onEnd);
    };
  }, [exiting]);

  return (
    <div
      ref={veil}
      className={cx("boot-veil", scene ? "boot-veil--scene" : "boot-veil--plain", exiting && "is-exiting")}
      role="status"
      aria-live="polite"
      aria-busy={exiting ? undefined : true}
    >
      <span className="visually-hidden">Loading Benthorix</span>
      {scene ? (
        <div className="boot-veil__scene" aria-hidden="true">
          <div className="boot-veil__shaft boot-veil__shaft--a" />
          <div className="boot-veil__shaft boot-veil__shaft--b" />
          {PHONE_BUBBLES.map(([left, size, duration, delay]) => (
            <span
              key={left}
              className="boot-veil__bubble"
              style={{ left: `${left}%`, width: size, height: size, animationDuration: `${duration}s`, animationDelay: `${delay}s` }}
            />
          ))}
          <div className="boot-veil__brand">
            <div className="boot-veil__mark">
              <span className="boot-veil__ping" />
              <img src="/splash-mark.svg" alt="" width={96} height={96} />
            </div>
            <img className="boot-veil__word" src="/splash-word.svg" alt="" width={188} height={34} />
            <p className="boot-veil__tagline">{TAGLINE}</p>
          </div>
        </div>
      ) : null}
      <div className="boot-veil__rail" aria-hidden="true">
        <span className="boot-veil__sweep" />
      </div>
    </div>
  );
}
