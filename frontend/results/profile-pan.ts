// Panning the dive profile, apart from any element: where a drag, a wheel turn or an edge touch
// sends the scroll, and the easing that carries the scroll there frame by frame.

export const DRAG_GAIN = 1.3;
export const EASE_WHILE_DRAGGING = 0.7;
export const EASE_FREE = 0.4;
export const STOP_WITHIN_PX = 0.5;
export const EDGE_BUTTON_SHARE = 0.6;
export const EDGE_NUDGE_ZONE_PX = 56;
export const EDGE_NUDGE_PX = 10;
/** Travel (px) after which a press counts as a drag, so that its click pins nothing. */
export const DRAG_SLOP_PX = 3;

const LINE_PX = 16;

/** The largest scroll (px) of a plot `plotWidth` wide seen through a view `viewWidth` wide. */
export function maxScroll(plotWidth: number, viewWidth: number): number {
  return Math.max(0, plotWidth - viewWidth);
}

/** A scroll position kept inside the plot. */
export function clampScroll(scroll: number, plotWidth: number, viewWidth: number): number {
  if (!Number.isFinite(scroll)) return 0;
  return Math.min(maxScroll(plotWidth, viewWidth), Math.max(0, scroll));
}

/** The scroll a drag asks for: the plot follows the pointer at 1.3 × its travel. */
export function dragTarget(startScroll: number, startX: number, x: number): number {
  return startScroll - DRAG_GAIN * (x - startX);
}

/**
 * The pan (px) of a wheel turn: its horizontal movement, or its vertical one with Shift; 0 when
 * the turn is a plain vertical one, which is left to scroll the page.
 */
export function wheelPan(event: { deltaX: number; deltaY: number; deltaMode?: number; shiftKey: boolean }, viewWidth: number): number {
  const raw = event.deltaX !== 0 ? event.deltaX : event.shiftKey ? event.deltaY : 0;
  const unit = event.deltaMode === 1 ? LINE_PX : event.deltaMode === 2 ? viewWidth : 1;
  return Number.isFinite(raw) ? raw * unit : 0;
}

/** One frame of easing: the scroll after it, and whether it has arrived. */
export function easeStep(current: number, target: number, dragging: boolean): { scroll: number; arrived: boolean } {
  const next = current + (target - current) * (dragging ? EASE_WHILE_DRAGGING : EASE_FREE);
  if (Math.abs(target - next) < STOP_WITHIN_PX) return { scroll: target, arrived: true };
  return { scroll: next, arrived: false };
}

/** The nudge (px) of a touch at `x` in a view `viewWidth` wide: 10 px toward a near edge, else 0. */
export function edgeNudge(x: number, viewWidth: number): number {
  if (!(viewWidth > 2 * EDGE_NUDGE_ZONE_PX)) return 0;
  if (x <= EDGE_NUDGE_ZONE_PX) return -EDGE_NUDGE_PX;
  if (x >= viewWidth - EDGE_NUDGE_ZONE_PX) return EDGE_NUDGE_PX;
  return 0;
}

/** Which sides have more of the plot beyond the view: their buttons and fades show. */
export function hiddenSides(scroll: number, plotWidth: number, viewWidth: number): { earlier: boolean; later: boolean } {
  if (!(plotWidth > viewWidth + STOP_WITHIN_PX)) return { earlier: false, later: false };
  return { earlier: scroll > STOP_WITHIN_PX, later: scroll < maxScroll(plotWidth, viewWidth) - STOP_WITHIN_PX };
}

export interface FrameClock {
  request: (step: () => void) => number;
  cancel: (handle: number) => void;
}

const animationFrames: FrameClock = {
  request: (step) => requestAnimationFrame(step),
  cancel: (handle) => cancelAnimationFrame(handle),
};

/**
 * Eases a scroll position toward a target, one step per frame. `read` gives the element's scroll
 * when a glide starts from rest; `write` sets it; `bounds` gives the plot and view widths.
 */
export class ScrollEaser {
  private position = 0;
  private target = 0;
  private dragging = false;
  private handle: number | null = null;

  constructor(
    private readonly read: () => number,
    private readonly write: (scroll: number) => void,
    private readonly bounds: () => { plotWidth: number; viewWidth: number },
    private readonly clock: FrameClock = animationFrames,
  ) {}

  get moving(): boolean {
    return this.handle !== null;
  }

  /** The position the scroll is heading for (the element's own when at rest). */
  get heading(): number {
    return this.moving ? this.target : this.read();
  }

  /** Glides to `scroll` (clamped); `dragging` picks the quicker easing. */
  glideTo(scroll: number, dragging = false): void {
    const { plotWidth, viewWidth } = this.bounds();
    if (!this.moving) this.position = this.read();
    this.target = clampScroll(scroll, plotWidth, viewWidth);
    this.dragging = dragging;
    if (!this.moving) this.handle = this.clock.request(this.frame);
  }

  /** Glides `delta` px on from where the scroll is heading. */
  glideBy(delta: number, dragging = false): void {
    this.glideTo(this.heading + delta, dragging);
  }

  /** Ends the drag's quicker easing; the glide goes on at the free rate. */
  release(): void {
    this.dragging = false;
  }

  /** Stops at once where the scroll is. */
  stop(): void {
    if (this.handle !== null) this.clock.cancel(this.handle);
    this.handle = null;
    this.dragging = false;
  }

  private readonly frame = () => {
    this.handle = null;
    const step = easeStep(this.position, this.target, this.dragging);
    this.position = step.scroll;
    this.write(step.scroll);
    if (!step.arrived) this.handle = this.clock.request(this.frame);
  };
}
