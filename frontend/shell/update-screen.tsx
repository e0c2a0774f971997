// The update dialog: over everything, always dark, with the offer, the download's progress or the
// failure.
import { useRef } from "react";

import { Button } from "../common-ui/button";
import { useFocusTrap } from "../common-ui/focus-trap";
import { RichText } from "../common-ui/rich-text";
import { dismiss, downloadStatus, install, useUpdateState } from "./update-store";

/** The dialog's bubbles: lane (left %), size (px), duration and delay (s). */
export const UPDATE_BUBBLES: ReadonlyArray<readonly [number, number, number, number]> = [
  [13, 5, 8.5, 0.4],
  [24, 3, 6.8, 2.1],
  [37, 7, 10.4, 1.2],
  [52, 4, 7.6, 3.4],
  [66, 3, 9.2, 0.9],
  [78, 6, 11, 2.7],
  [89, 4, 7.1, 4.3],
];

export function UpdateScreen() {
  const state = useUpdateState();
  if (state.phase === "idle" || !state.offer) return null;
  return <OpenUpdateScreen />;
}

function OpenUpdateScreen() {
  const state = useUpdateState();
  const dialog = useRef<HTMLDivElement>(null);
  const busy = state.phase === "downloading" || state.phase === "installing";
  useFocusTrap(dialog, true, {
    initialFocus: () => dialog.current?.querySelector<HTMLElement>("button") ?? null,
    onEscape: () => {
      if (!busy) dismiss();
    },
  });
  const offer = state.offer!;
  const isError = state.phase === "error";
  const total = state.totalBytes;
  const determinate = state.phase === "downloading" && total !== null && total > 0;
  const fraction = determinate ? Math.min(1, state.receivedBytes / total) : 0;

  return (
    <div className="update-screen" data-theme="dark">
      <div className="update-screen__scene" aria-hidden="true">
        <div className="boot-veil__shaft boot-veil__shaft--a" />
        <div className="boot-veil__shaft boot-veil__shaft--b" />
        {UPDATE_BUBBLES.map(([left, size, duration, delay]) => (
          <span
            key={left}
            className="boot-veil__bubble"
            style={{ left: `${left}%`, width: size, height: size, animationDuration: `${duration}s`, animationDelay: `${delay}s` }}
          />
        ))}
      </div>
      <div ref={dialog} className="update-screen__dialog" role="dialog" aria-modal="true" aria-labelledby="update-screen-title" tabIndex={-1}>
        <div className="update-screen__mark" aria-hidden="true">
          <span className="boot-veil__ping" />
          <img src="/splash-mark.svg" alt="" width={80} height={80} />
          <span className="update-screen__sheen" />
        </div>
        <h1 id="update-screen-title" className="update-screen__title">
          Benthorix {offer.version}
        </h1>
        <p className="update-screen__tagline">{isError ? "Update not installed" : "A new version has surfaced"}</p>
        {state.phase === "available" ? (
          <>
            {offer.notes.trim() !== "" ? (
              <div className="update-screen__notes" data-scroll-keep="">
                <RichText text={offer.notes} />
              </div>
            ) : null}
            <div className="update-screen__actions">
              <Button onClick={() => void install()}>Install now</Button>
              <Button variant="secondary" onClick={dismiss}>
                Not now
              </Button>
            </div>
          </>
        ) : null}
        {isError ? (
          <>
            <p className="update-screen__error" role="alert">
              {state.error}
            </p>
            <div className="update-screen__actions">
              <Button onClick={dismiss}>Back to the app</Button>
            </div>
          </>
        ) : null}
        {busy ? (
          <div className="update-screen__progress">
            <div
              className={`update-screen__rail${determinate ? "" : " update-screen__rail--moving"}`}
              role="progressbar"
              aria-label="Update download"
              aria-valuemin={determinate ? 0 : undefined}
              aria-valuemax={determinate ? 100 : undefined}
              aria-valuenow={determinate ? Math.round(fraction * 100) : undefined}
            >
              {determinate ? <span className="update-screen__fill" style={{ transform: `scaleX(${fraction})` }} /> : <span className="update-screen__pip" />}
            </div>
            <p className="update-screen__status" role="status">
              {downloadStatus(state)}
            </p>
          </div>
        ) : null}
      </div>
    </div>
  );
}
