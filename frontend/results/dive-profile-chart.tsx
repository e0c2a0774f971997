// One dive profile as depth over time, drawn with ECharts (SVG) from the profile model: zoom
// buttons, a scrolling plot with a fixed depth axis, the reveal, and the reading by pointer or keys.
import * as echarts from "echarts";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";

import { chartTokens } from "../common-ui/chart-tokens";
import { formatFixed } from "../common-ui/format";
import type { ChartStep } from "./chart-step";
import { demoProfile, GAS_STRIP_PX, isZoomPressed, minutesSeconds, readingAt, ZOOM_BUTTONS, zoomPlotWidth, type ZoomMode } from "./profile-geometry";
import { profileModel, spokenReading, type ProfileOptions, type WarningMarker } from "./profile-model";
import { DEFAULT_PROFILE_COLOURS, profileChartOption, type ProfileColours } from "./profile-option";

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

  // A new step list clears the reading.
  const key = stepsKey(steps);
  const [bandZoom, setBandZoom] = useState<{ index: number; minPx: number; previous: { zoom: ZoomMode; scroll: number } } | null>(null);
  useEffect(() => {
    setReading(null);
    setBandZoom(null);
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
    chart.current.setOption(profileChartOption(model, height, colours, false, undefined, !prefersReducedMotion()), { notMerge: true });
  }, [model, plotWidth, height, visibleWidth, options.ccStrokeVar]);
  useEffect(() => () => chart.current?.dispose(), []);

  // The view follows the head while revealing, and a reading near the edge.
  const centreOn = (time: number) => {
    const element = scroller.current;
    if (!element) return;
    element.scrollLeft = Math.max(0, model.x(time) - element.clientWidth / 2);
  };
  useEffect(() => {
    if (!revealed) centreOn(head);
  }, [progress]);
  // A new zoom is centred once the plot has its new width.
  const pendingCentre = useRef<number | null>(null);
  useEffect(() => {
    if (pendingCentre.current === null) return;
    const time = pendingCentre.current;
    pendingCentre.current = null;
    if (Number.isFinite(time)) centreOn(time);
  }, [plotWidth]);

  const done = revealed;
  const updateEdges = () => {
    const element = scroller.current;
    if (!element) return;
    const earlier = element.scrollLeft > 0.5;
    const later = element.scrollLeft + element.clientWidth < element.scrollWidth - 0.5;
    setEdges((current) => (current.earlier === earlier && current.later === later ? current : { earlier, later }));
  };
  useEffect(updateEdges, [plotWidth, visibleWidth]);
  const scrollBy = (direction: 1 | -1) => {
    const element = scroller.current;
    if (!element) return;
    element.scrollLeft += direction * 0.6 * element.clientWidth;
    updateEdges();
  };
  const clampTime = (time: number) => Math.min(duration, Math.max(0, Math.round(time / sampleRateMinutes) * sampleRateMinutes));
  const moveReading = (time: number, pinned = reading?.pinned ?? false) => {
    const next = clampTime(time);
    setReading({ time: next, pinned });
    const element = scroller.current;
    if (element) {
      const px = model.x(next) - element.scrollLeft;
      if (px < 40 || px > element.clientWidth - 40) centreOn(next);
    }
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
  const timeAtPointer = (event: PointerEvent<HTMLDivElement>) => {
    const rect = surface.current?.getBoundingClientRect();
    if (!rect) return null;
    const px = event.clientX - rect.left;
    if (px < model.plot.left || px > model.plot.left + model.plot.width) return null;
    return ((px - model.plot.left) / model.plot.width) * duration;
  };

  // A click on a band of the gas strip widens the plot until the band shows its full label; a
  // second click returns to the zoom and scroll before.
  const toggleBand = (time: number) => {
    const index = model.bands.findIndex((band) => time >= band.fromMin && time <= band.toMin);
    if (index < 0) return;
    const element = scroller.current;
    if (bandZoom && bandZoom.index === index) {
      const previous = bandZoom.previous;
      setBandZoom(null);
      setZoom(previous.zoom);
      requestAnimationFrame(() => element && (element.scrollLeft = previous.scroll));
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
    pendingCentre.current = done ? duration / 2 : head;
  };

  // While revealing, the head is read out beside its cursor.
  const headReading = !done && steps.length > 0 ? { time: head, pinned: false } : null;
  const current = reading ?? headReading;
  const shown = current ? readingAt(steps, current.time) : null;
  const announcement = reading ? (spokenReading(steps, reading.time) ?? "") : "";
  const warningsNear = reading ? (options.warningMarkers ?? []).filter((marker) => Math.abs(marker.timeMin - reading.time) <= 0.5) : [];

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
        className="profile-chart__scroller"
        ref={scroller}
        tabIndex={0}
        role="img"
        aria-label={model.spoken}
        onKeyDown={onKeyDown}
        onScroll={updateEdges}
        onPointerMove={(event) => {
          if (!done || reading?.pinned) return;
          const time = timeAtPointer(event);
          setReading(time === null ? null : { time: clampTime(time), pinned: false });
        }}
        onPointerLeave={() => {
          if (!reading?.pinned) setReading(null);
        }}
        onClick={(event) => {
          if (!done) return;
          const top = surface.current?.getBoundingClientRect().top ?? 0;
          const time = timeAtPointer(event as unknown as PointerEvent<HTMLDivElement>);
          if (time !== null && event.clientY - top >= height - GAS_STRIP_PX) {
            toggleBand(time);
            return;
          }
          if (time !== null) setReading({ time: clampTime(time), pinned: true });
        }}
      >
        <div ref={surface} className="profile-chart__surface" style={{ width: plotWidth, height }} />
        {shown && current ? (
          <div className="profile-chart__cursor" style={{ left: model.x(current.time), top: model.plot.top, height: model.plot.height }} aria-hidden="true" />
        ) : null}
        {shown && current ? (
          <div
            className={`profile-chart__card${current.pinned ? " profile-chart__card--pinned" : ""}`}
            style={{ left: Math.min(model.x(current.time) + 12, plotWidth - 190), top: model.plot.top + 4 }}
          >
            <dl>
              <dt>RUNTIME</dt>
              <dd>{minutesSeconds(current.time)}</dd>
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
            {current.pinned ? (
              <button type="button" className="profile-chart__card-close" aria-label="Close reading" onClick={(event) => {
                event.stopPropagation();
                setReading(null);
              }}>
                ×
              </button>
            ) : null}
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
