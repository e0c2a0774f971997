// One dive profile as depth over time, drawn with ECharts (SVG) from the profile model: zoom
// buttons, a scrolling plot with a fixed depth axis, the reveal, and the reading by pointer or keys.
import * as echarts from "echarts";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent, type PointerEvent } from "react";

import { chartTokens } from "../common-ui/chart-tokens";
import { formatFixed } from "../common-ui/format";
import type { ChartStep } from "./chart-step";
import { demoProfile, GAS_STRIP_PX, isZoomPressed, PLOT_MARGIN, minutesSeconds, readingAt, ZOOM_BUTTONS, zoomPlotWidth, type ZoomMode } from "./profile-geometry";
import { profileModel, spokenReading, type ProfileOptions, type WarningMarker } from "./profile-model";
import { DEFAULT_PROFILE_COLOURS, profileChartOption, type ProfileColours } from "./profile-option";
import { bandCard, bandIndexAt, markerHits, stripLabels, type BandCard } from "./profile-overlays";
import { DRAG_SLOP_PX, dragTarget, EDGE_BUTTON_SHARE, edgeNudge, hiddenSides, ScrollEaser, wheelPan } from "./profile-pan";

export interface DiveProfileChartProps extends ProfileOptions {
  /** The demo profile when not given; [] draws nothing. */
  steps?: readonly ChartStep[];
  secondsPerMinute?: number;
  sampleRateMinutes?: number;
  initialZoom?: ZoomMode;
  animate?: boolean;
  showLegend?: boolean;
  warningMarkers?: readonly WarningMarker[];
  /** Chart height in px. */
  height?: number;
}

function prefersReducedMotion(): boolean {
  try {
    return typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
  } catch {
    return false;
  }
}

/** Whether the profile is revealed by animation, rather than drawn complete at once. */
export function revealsProfile(animate: boolean, secondsPerMinute: number, reducedMotion: boolean): boolean {
  return animate && secondsPerMinute > 0 && !reducedMotion;
}

function themeColours(): ProfileColours {
  const tokens = chartTokens();
  const pick = (value: string, fallback: string) => value || fallback;
  return {
    ink: pick(tokens["chart-ink"], DEFAULT_PROFILE_COLOURS.ink),
    grid: pick(tokens["line-subtle"], DEFAULT_PROFILE_COLOURS.grid),
    decoFill: pick(tokens["chart-deco-fill"], DEFAULT_PROFILE_COLOURS.decoFill),
    decoLine: pick(tokens["chart-deco-line"], DEFAULT_PROFILE_COLOURS.decoLine),
    setpoint: pick(tokens["model-control"], DEFAULT_PROFILE_COLOURS.setpoint),
    error: pick(tokens.danger, DEFAULT_PROFILE_COLOURS.error),
    warning: pick(tokens.warn, DEFAULT_PROFILE_COLOURS.warning),
    surface: pick(tokens["chart-surface"], DEFAULT_PROFILE_COLOURS.surface),
  };
}

/** The value of a style variable ("--name"), or undefined when unset. */
function styleVariable(name: string | undefined): string | undefined {
  if (!name || typeof window === "undefined") return undefined;
  const value = getComputedStyle(document.documentElement).getPropertyValue(name).trim();
  return value || undefined;
}

/** The gas fills' opacity from the theme's style variable, 0.12 without one. */
function gasFillAlpha(): number {
  const value = Number.parseFloat(styleVariable("--chart-gas-fill-alpha") ?? "");
  return Number.isFinite(value) && value >= 0 && value <= 1 ? value : 0.12;
}

/** The plot width (px) at which band `index` of the gas strip is at least `minPx` wide. */
export function bandZoomWidth(steps: readonly ChartStep[], index: number, minPx: number, duration: number): number {
  const bands: { from: number; to: number }[] = [];
  steps.forEach((step, i) => {
    const last = bands[bands.length - 1];
    const previous = steps[i - 1];
    if (last && previous && previous.gas === step.gas && previous.mode === step.mode) last.to = step.time;
    else bands.push({ from: previous ? previous.time : step.time, to: step.time });
  });
  const band = bands[index];
  const span = band ? band.to - band.from : 0;
  return span > 0 ? (minPx * duration) / span + 92 : 0;
}

const stepsKey = (steps: readonly ChartStep[]) => `${steps.length}|${steps.at(-1)?.time ?? ""}|${steps.at(-1)?.gas ?? ""}`;

export function DiveProfileChart({
  steps: givenSteps,
  secondsPerMinute = 1,
  sampleRateMinutes = 1,
  initialZoom = "fit",
  animate = true,
  showLegend = false,
  height = 320,
  ...options
}: DiveProfileChartProps) {
  const steps = useMemo(() => (givenSteps === undefined ? demoProfile() : [...givenSteps]), [givenSteps]);
  const wrap = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const surface = useRef<HTMLDivElement>(null);
  const chart = useRef<echarts.ECharts | null>(null);
  const [visibleWidth, setVisibleWidth] = useState(0);
  const [zoom, setZoom] = useState<ZoomMode>(initialZoom);
  const [reading, setReading] = useState<{ time: number; pinned: boolean } | null>(null);
  const reveals = revealsProfile(animate, secondsPerMinute, prefersReducedMotion());
  const [progress, setProgress] = useState(reveals ? 0 : 1);
  const [edges, setEdges] = useState({ earlier: false, later: false });
  const duration = steps.at(-1)?.time ?? 0;

  // The container's width decides the plot's.
  useEffect(() => {
    const element = wrap.current;
    if (!element) return;
    const measure = () => setVisibleWidth(element.clientWidth);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // A new step list clears the reading, the band zoom and the hovered band.
  const key = stepsKey(steps);
  const [bandZoom, setBandZoom] = useState<{ index: number; minPx: number; previous: { zoom: ZoomMode; scroll: number } } | null>(null);
  const [hoverBand, setHoverBand] = useState<BandCard | null>(null);
  useEffect(() => {
    setReading(null);
    setBandZoom(null);
    setHoverBand(null);
  }, [key]);

  // The reveal starts once a fifth of the chart is in view, and runs T × secondsPerMinute seconds.
  useEffect(() => {
    if (!reveals || progress >= 1) return;
    const element = wrap.current;
    if (!element) return;
    let frame = 0;
    let started = 0;
    const run = (now: number) => {
      if (!started) started = now;
      const share = Math.min(1, (now - started) / Math.max(1, duration * secondsPerMinute * 1000));
      setProgress(share);
      if (share < 1) frame = requestAnimationFrame(run);
    };
    const begin = () => (frame = requestAnimationFrame(run));
    if (typeof IntersectionObserver === "undefined") {
      begin();
      return () => cancelAnimationFrame(frame);
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.intersectionRatio >= 0.2)) {
          observer.disconnect();
          begin();
        }
      },
      { threshold: [0.2] },
    );
    observer.observe(element);
    return () => {
      observer.disconnect();
      cancelAnimationFrame(frame);
    };
  }, [reveals, duration, secondsPerMinute]);

  const zoomWidth = zoomPlotWidth(zoom, Math.max(visibleWidth, 1), duration);
  const plotWidth = Math.max(1, bandZoom ? Math.max(zoomWidth, bandZoomWidth(steps, bandZoom.index, bandZoom.minPx, duration)) : zoomWidth);
  // A chart that stops revealing (a focused scenario is drawn at once) shows everything.
  const revealed = !reveals || progress >= 1;
  const head = revealed ? Infinity : progress * duration;
  const model = useMemo(
    () => profileModel(steps, options, { width: plotWidth, height }, head),
    [steps, plotWidth, height, head, options.showLabels, options.showMaxDepth, options.hideZoomControls, options.gasColors, options.warningMarkers, options.bailoutAtMin, options.ccStrokeVar, options.assumedSpan],
  );

  useEffect(() => {
    const element = surface.current;
    if (!element || visibleWidth === 0) return;
    if (!chart.current) chart.current = echarts.init(element, undefined, { renderer: "svg", width: plotWidth, height });
    else chart.current.resize({ width: plotWidth, height });
    const colours = { ...themeColours(), ccStroke: styleVariable(options.ccStrokeVar) };
    chart.current.setOption(profileChartOption(model, height, colours, false, gasFillAlpha(), !prefersReducedMotion(), false), { notMerge: true });
  }, [model, plotWidth, height, visibleWidth, options.ccStrokeVar]);
  useEffect(() => () => chart.current?.dispose(), []);

  // Every scroll but the reveal's glides there; `scrollTo` jumps.
  const easer = useRef<ScrollEaser | null>(null);
  const viewWidth = () => scroller.current?.clientWidth ?? 0;
  if (!easer.current) {
    easer.current = new ScrollEaser(
      () => scroller.current?.scrollLeft ?? 0,
      (scroll) => {
        if (scroller.current) scroller.current.scrollLeft = scroll;
      },
      () => ({ plotWidth: scroller.current?.scrollWidth ?? 0, viewWidth: viewWidth() }),
    );
  }
  useEffect(() => () => easer.current?.stop(), []);
  const scrollTo = (scroll: number) => {
    easer.current?.stop();
    if (scroller.current) scroller.current.scrollLeft = Math.max(0, scroll);
  };
  const centreScroll = (time: number) => model.x(time) - viewWidth() / 2;

  // The view follows the head while revealing, and a reading near the edge.
  useEffect(() => {
    if (!revealed) scrollTo(centreScroll(head));
  }, [progress]);
  // A new zoom is centred once the plot has its new width.
  const pendingCentre = useRef<number | null>(null);
  useEffect(() => {
    if (pendingCentre.current === null) return;
    const time = pendingCentre.current;
    pendingCentre.current = null;
    if (Number.isFinite(time)) scrollTo(centreScroll(time));
  }, [plotWidth]);

  const done = revealed;
  const [scrollLeft, setScrollLeft] = useState(0);
  const updateEdges = () => {
    const element = scroller.current;
    if (!element) return;
    setScrollLeft(element.scrollLeft);
    const sides = hiddenSides(element.scrollLeft, element.scrollWidth, element.clientWidth);
    setEdges((current) => (current.earlier === sides.earlier && current.later === sides.later ? current : sides));
  };
  useEffect(updateEdges, [plotWidth, visibleWidth]);
  const scrollBy = (direction: 1 | -1) => easer.current?.glideBy(direction * EDGE_BUTTON_SHARE * viewWidth());
  const clampTime = (time: number) => Math.min(duration, Math.max(0, Math.round(time / sampleRateMinutes) * sampleRateMinutes));
  const moveReading = (time: number, pinned = reading?.pinned ?? false) => {
    const next = clampTime(time);
    setReading({ time: next, pinned });
    const px = model.x(next) - (easer.current?.heading ?? 0);
    if (px < 40 || px > viewWidth() - 40) easer.current?.glideTo(centreScroll(next));
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (!done || steps.length === 0) return;
    const stride = sampleRateMinutes * (event.shiftKey ? 10 : 1);
    const from = reading?.time ?? 0;
    const moves: Record<string, () => void> = {
      ArrowRight: () => moveReading(from + stride),
      ArrowLeft: () => moveReading(from - stride),
      Home: () => moveReading(0),
      End: () => moveReading(duration),
      Escape: () => setReading(null),
    };
    const move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    move();
  };
  const surfacePoint = (event: { clientX: number; clientY: number }) => {
    const rect = surface.current?.getBoundingClientRect();
    return rect ? { x: event.clientX - rect.left, y: event.clientY - rect.top } : null;
  };
  const timeAtPointer = (event: { clientX: number; clientY: number }) => {
    const point = surfacePoint(event);
    if (!point) return null;
    if (point.x < model.plot.left || point.x > model.plot.left + model.plot.width) return null;
    return ((point.x - model.plot.left) / model.plot.width) * duration;
  };
  const inGasStrip = (event: { clientX: number; clientY: number }) => {
    const point = surfacePoint(event);
    return point !== null && point.y >= height - GAS_STRIP_PX;
  };

  // A click on a band of the gas strip widens the plot until the band shows its full label; a
  // second click returns to the zoom and scroll before.
  const toggleBand = (time: number) => {
    const index = bandIndexAt(model.bands, time);
    if (index < 0) return;
    const element = scroller.current;
    setHoverBand(null);
    if (bandZoom && bandZoom.index === index) {
      const previous = bandZoom.previous;
      setBandZoom(null);
      setZoom(previous.zoom);
      requestAnimationFrame(() => scrollTo(previous.scroll));
      return;
    }
    const band = model.bands[index];
    const minPx = Math.min(0.8 * Math.max(visibleWidth, 1), band.fullLabel.length * 6.6 + 64);
    setBandZoom({ index, minPx, previous: bandZoom?.previous ?? { zoom, scroll: element?.scrollLeft ?? 0 } });
    setReading(null);
    pendingCentre.current = (band.fromMin + band.toMin) / 2;
  };

  const setZoomMode = (mode: ZoomMode) => {
    setBandZoom(null);
    setZoom(mode);
    setReading(null);
    pendingCentre.current = done ? duration : head;
  };

  // A mouse drag pans the plot; a touch leaves panning to the platform's own scrolling, and near
  // an edge nudges the view that way.
  const drag = useRef<{ pointerId: number; startX: number; startScroll: number; moved: boolean } | null>(null);
  const [dragging, setDragging] = useState(false);
  const swallowClick = useRef(false);
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    swallowClick.current = false;
    if (!done || event.button !== 0) return;
    const element = scroller.current;
    if (!element) return;
    if (event.pointerType === "touch") {
      easer.current?.stop();
      const nudge = edgeNudge(event.clientX - element.getBoundingClientRect().left, element.clientWidth);
      if (nudge !== 0) easer.current?.glideBy(nudge);
      return;
    }
    if (event.pointerType !== "mouse") return;
    easer.current?.stop();
    drag.current = { pointerId: event.pointerId, startX: event.clientX, startScroll: element.scrollLeft, moved: false };
  };
  const endDrag = (event: PointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current || current.pointerId !== event.pointerId) return;
    drag.current = null;
    setDragging(false);
    easer.current?.release();
    if (current.moved) swallowClick.current = true;
    if (scroller.current?.hasPointerCapture?.(event.pointerId)) scroller.current.releasePointerCapture(event.pointerId);
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    if (!done || event.pointerType === "touch") return;
    const current = drag.current;
    if (current && current.pointerId === event.pointerId) {
      if (!current.moved && Math.abs(event.clientX - current.startX) > DRAG_SLOP_PX) {
        current.moved = true;
        setDragging(true);
        setHoverBand(null);
        if (!reading?.pinned) setReading(null);
        scroller.current?.setPointerCapture?.(event.pointerId);
      }
      if (current.moved) {
        easer.current?.glideTo(dragTarget(current.startScroll, current.startX, event.clientX), true);
        return;
      }
    }
    const time = timeAtPointer(event);
    if (inGasStrip(event)) {
      const point = surfacePoint(event);
      setHoverBand(point ? bandCard(model, point.x, scroller.current?.scrollLeft ?? 0, viewWidth()) : null);
      if (!reading?.pinned) setReading(null);
      return;
    }
    setHoverBand(null);
    if (reading?.pinned) return;
    setReading(time === null ? null : { time: clampTime(time), pinned: false });
  };
  const onClick = (event: MouseEvent<HTMLDivElement>) => {
    if (swallowClick.current) {
      swallowClick.current = false;
      return;
    }
    if (!done) return;
    const time = timeAtPointer(event);
    if (time !== null && inGasStrip(event)) {
      toggleBand(time);
      return;
    }
    if (time !== null) setReading({ time: clampTime(time), pinned: true });
  };

  // Horizontal wheel movement, or vertical with Shift, pans; a plain vertical turn scrolls the
  // page. The listener is not passive so that the browser does not scroll the plot unhelped.
  const pannable = useRef(false);
  pannable.current = done && plotWidth > visibleWidth + 0.5;
  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      const pan = wheelPan(event, element.clientWidth);
      if (pan === 0 || !pannable.current) return;
      event.preventDefault();
      easer.current?.glideBy(pan);
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, []);

  // While revealing, the head is read out beside its cursor.
  const headReading = !done && steps.length > 0 ? readingAt(steps, head) : null;
  const shown = reading ? readingAt(steps, reading.time) : null;
  const cursor = reading && shown ? { time: reading.time, depth: shown.depth } : headReading ? { time: head, depth: headReading.depth } : null;
  const announcement = reading ? (spokenReading(steps, reading.time) ?? "") : "";
  const warningsNear = reading ? (options.warningMarkers ?? []).filter((marker) => Math.abs(marker.timeMin - reading.time) <= 0.5) : [];
  const colourOf = (gas: string) => model.bands.find((band) => band.gas === gas)?.colour;
  const gasDot = (gas: string) => <span className="profile-chart__gas-dot" style={{ background: colourOf(gas) }} aria-hidden="true" />;
  const fadeStyle = { top: model.plot.top, height: height - model.plot.top };
  const cardLeft = (time: number) => Math.min(model.x(time) + 12, plotWidth - 190);

  return (
    <div className="profile-chart" ref={wrap}>
      {options.hideZoomControls ? null : (
        <div className="profile-chart__zoom" role="group" aria-label="Zoom">
          {ZOOM_BUTTONS.map((button) => (
            <button
              key={button.mode}
              type="button"
              className="profile-chart__zoom-btn"
              aria-pressed={isZoomPressed(button.mode, zoom)}
              onClick={() => setZoomMode(button.mode)}
            >
              {button.label}
            </button>
          ))}
        </div>
      )}
      <div
        className={`profile-chart__scroller${pannable.current ? " profile-chart__scroller--pannable" : ""}${dragging ? " profile-chart__scroller--dragging" : ""}`}
        ref={scroller}
        tabIndex={0}
        role="img"
        aria-label={model.spoken}
        onKeyDown={onKeyDown}
        onScroll={updateEdges}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
        onPointerLeave={() => {
          if (drag.current) return;
          setHoverBand(null);
          if (!reading?.pinned) setReading(null);
        }}
        onClick={onClick}
      >
        <div ref={surface} className="profile-chart__surface" style={{ width: plotWidth, height }} />
        {stripLabels(model, scrollLeft, visibleWidth, PLOT_MARGIN.left).map((label) => (
          <span key={label.index} className="profile-chart__strip-label" style={{ left: label.x, top: height - GAS_STRIP_PX + 16 }} aria-hidden="true">
            <span className="profile-chart__band-swatch" style={{ background: label.colour }} />
            {label.text}
          </span>
        ))}
        {markerHits(model).map((hit, index) => (
          <span
            key={index}
            className={`profile-chart__marker-hit profile-chart__marker-hit--${hit.severity}`}
            title={hit.label}
            style={{ left: hit.x, top: hit.y, width: hit.size, height: hit.size }}
          />
        ))}
        {cursor ? (
          <>
            <div className="profile-chart__cursor" style={{ left: model.x(cursor.time), top: model.plot.top, height: model.plot.height }} aria-hidden="true" />
            <div className="profile-chart__cursor-dot" style={{ left: model.x(cursor.time), top: model.y(cursor.depth) }} aria-hidden="true" />
          </>
        ) : null}
        {headReading ? (
          <div className="profile-chart__card profile-chart__card--head" style={{ left: cardLeft(head), top: model.plot.top + 4 }}>
            <p>{`${formatFixed(headReading.depth, 1)} m`}</p>
            <p>{minutesSeconds(head)}</p>
            <p>
              {gasDot(headReading.gas)}
              {headReading.gas}
              {headReading.mode ? ` ${headReading.mode}` : ""}
            </p>
            {headReading.mode === "CC" && headReading.ppO2 !== undefined ? <p>{`SP ${headReading.ppO2}`}</p> : null}
          </div>
        ) : null}
        {reading && shown ? (
          <div
            className={`profile-chart__card${reading.pinned ? " profile-chart__card--pinned" : ""}`}
            style={{ left: cardLeft(reading.time), top: model.plot.top + 4 }}
          >
            <dl>
              <dt>RUNTIME</dt>
              <dd>{minutesSeconds(reading.time)}</dd>
              <dt>DEPTH</dt>
              <dd>{formatFixed(shown.depth, 1)} m</dd>
              {shown.ceiling > 0 ? (
                <>
                  <dt>CEILING</dt>
                  <dd>{formatFixed(shown.ceiling, 1)} m</dd>
                </>
              ) : null}
              <dt>GAS</dt>
              <dd>
                {gasDot(shown.gas)}
                {shown.gas}
                {shown.mode ? ` ${shown.mode}` : ""}
              </dd>
              {shown.mode === "CC" && shown.ppO2 !== undefined ? (
                <>
                  <dt>SETPOINT</dt>
                  <dd>{shown.ppO2} bar</dd>
                </>
              ) : null}
            </dl>
            {warningsNear.length > 0 ? (
              <ul className="profile-chart__card-warnings">
                {warningsNear.map((marker, index) => (
                  <li key={index}>{`${marker.severity === "error" ? "▲ " : "△ "}${marker.label}`}</li>
                ))}
              </ul>
            ) : null}
            {reading.pinned ? (
              <button type="button" className="profile-chart__card-close" aria-label="Close reading" onClick={(event) => {
                event.stopPropagation();
                setReading(null);
              }}>
                ×
              </button>
            ) : null}
          </div>
        ) : null}
        {hoverBand ? (
          <div className="profile-chart__band-card" role="tooltip" style={{ left: hoverBand.x, top: height - GAS_STRIP_PX - 26, minWidth: hoverBand.width }}>
            <span className="profile-chart__band-swatch" style={{ background: hoverBand.colour }} aria-hidden="true" />
            {hoverBand.text}
          </div>
        ) : null}
      </div>
      <div className="profile-chart__axis" aria-hidden="true">
        {model.gridRows.map((row) => (
          <span key={row.depthM} className="profile-chart__axis-label" style={{ top: model.y(row.depthM) }}>
            {row.label}
          </span>
        ))}
      </div>
      {edges.earlier ? <div className="profile-chart__fade profile-chart__fade--earlier" style={fadeStyle} aria-hidden="true" /> : null}
      {edges.later ? <div className="profile-chart__fade profile-chart__fade--later" style={fadeStyle} aria-hidden="true" /> : null}
      {edges.earlier ? (
        <button type="button" className="profile-chart__edge profile-chart__edge--earlier" aria-label="Show earlier in the dive" title="Show earlier in the dive" onClick={() => scrollBy(-1)}>
          ‹
        </button>
      ) : null}
      {edges.later ? (
        <button type="button" className="profile-chart__edge profile-chart__edge--later" aria-label="Show later in the dive" title="Show later in the dive" onClick={() => scrollBy(1)}>
          ›
        </button>
      ) : null}
      <div className="visually-hidden" aria-live="polite">
        {announcement}
      </div>
      {showLegend ? (
        <ul className="profile-chart__legend">
          {model.legend.map((entry) => (
            <li key={entry.label} className={`profile-chart__legend-item profile-chart__legend-item--${entry.kind}`}>
              <span className="profile-chart__swatch" style={entry.colour ? { background: entry.colour } : undefined} aria-hidden="true" />
              {entry.label}
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
