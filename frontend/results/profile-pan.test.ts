import { describe, expect, it } from "vitest";

import { clampScroll, dragTarget, easeStep, edgeNudge, hiddenSides, ScrollEaser, wheelPan, type FrameClock } from "./profile-pan";

// Frames run only when the test says so.
function manualClock() {
  let queued: (() => void) | null = null;
  const clock: FrameClock = {
    request: (step) => {
      queued = step;
      return 1;
    },
    cancel: () => {
      queued = null;
    },
  };
  return {
    clock,
    frame: () => {
      const step = queued;
      queued = null;
      step?.();
      return step !== null;
    },
  };
}

function easerOn(plotWidth: number, viewWidth: number, start = 0) {
  const element = { scrollLeft: start, writes: [] as number[] };
  const { clock, frame } = manualClock();
  const easer = new ScrollEaser(
    () => element.scrollLeft,
    (scroll) => {
      element.scrollLeft = scroll;
      element.writes.push(scroll);
    },
    () => ({ plotWidth, viewWidth }),
    clock,
  );
  const settle = () => {
    let frames = 0;
    while (frame()) frames++;
    return frames;
  };
  return { element, easer, frame, settle };
}

describe("profile panning", () => {
  it("keeps the scroll inside the plot", () => {
    const cases: [number, number, number, number][] = [
      // scroll, plot width, view width, kept
      [-40, 3000, 1000, 0],
      [500, 3000, 1000, 500],
      [2500, 3000, 1000, 2000],
      [300, 800, 1000, 0],
      [Number.NaN, 3000, 1000, 0],
    ];
    for (const [scroll, plot, view, kept] of cases) expect(clampScroll(scroll, plot, view)).toBe(kept);
  });

  it("pans 1.3 × the drag, wheel turns sideways or with Shift, a plain vertical turn not at all", () => {
    expect(dragTarget(400, 300, 200)).toBe(530);
    expect(dragTarget(400, 300, 350)).toBe(335);
    const cases: [Parameters<typeof wheelPan>[0], number][] = [
      [{ deltaX: 120, deltaY: 0, shiftKey: false }, 120],
      [{ deltaX: 0, deltaY: -90, shiftKey: true }, -90],
      [{ deltaX: 0, deltaY: 100, shiftKey: false }, 0],
      [{ deltaX: 3, deltaY: 0, deltaMode: 1, shiftKey: false }, 48],
      [{ deltaX: 0, deltaY: 1, deltaMode: 2, shiftKey: true }, 375],
    ];
    for (const [event, pan] of cases) expect(wheelPan(event, 375)).toBe(pan);
  });

  it("eases 0.7 of the way while dragging and 0.4 otherwise, stopping within 0.5 px", () => {
    expect(easeStep(0, 100, true)).toEqual({ scroll: 70, arrived: false });
    expect(easeStep(0, 100, false)).toEqual({ scroll: 40, arrived: false });
    expect(easeStep(98, 100, false)).toEqual({ scroll: 98.8, arrived: false });
    expect(easeStep(99.5, 100, false)).toEqual({ scroll: 100, arrived: true });
    expect(easeStep(101, 100, true)).toEqual({ scroll: 100, arrived: true });

    const { element, easer, settle } = easerOn(3000, 1000);
    easer.glideTo(100);
    // 0.6 of the remainder is left after each frame: 60, 36, 21.6 … 0.363 after the eleventh,
    // which arrives.
    expect(settle()).toBe(11);
    expect(element.writes.slice(0, 3)).toEqual([40, 64, 78.4]);
    expect(element.writes.at(-1)).toBe(100);
    expect(easer.moving).toBe(false);
  });

  it("glides on at the free rate after a drag lets go, and never past the plot's end", () => {
    const { element, easer, frame, settle } = easerOn(3000, 1000, 100);
    easer.glideTo(1100, true);
    frame();
    expect(element.scrollLeft).toBe(800);
    easer.release();
    frame();
    expect(element.scrollLeft).toBe(920);
    settle();
    expect(element.scrollLeft).toBe(1100);

    easer.glideBy(5000);
    expect(easer.heading).toBe(2000);
    settle();
    expect(element.scrollLeft).toBe(2000);
    easer.glideBy(-300);
    easer.glideBy(-300);
    expect(easer.heading).toBe(1400);
    easer.stop();
    expect(easer.moving).toBe(false);
    expect(frame()).toBe(false);
  });

  it("nudges a touch near an edge 10 px that way, and shows the sides with more beyond them", () => {
    const cases: [number, number, number][] = [
      // touch x, view width, nudge
      [10, 375, -10],
      [56, 375, -10],
      [57, 375, 0],
      [318, 375, 0],
      [319, 375, 10],
      [370, 375, 10],
      [30, 100, 0],
    ];
    for (const [x, width, nudge] of cases) expect(edgeNudge(x, width)).toBe(nudge);
    expect(hiddenSides(0, 1000, 1000)).toEqual({ earlier: false, later: false });
    expect(hiddenSides(0, 3000, 1000)).toEqual({ earlier: false, later: true });
    expect(hiddenSides(900, 3000, 1000)).toEqual({ earlier: true, later: true });
    expect(hiddenSides(2000, 3000, 1000)).toEqual({ earlier: true, later: false });
  });
});
