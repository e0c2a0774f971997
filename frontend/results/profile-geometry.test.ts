import { describe, expect, it } from "vitest";

import type { PlanResult } from "../planner/engine-types";
import { capturedAnswer } from "../test/engine-answers";
import { toChartStep } from "./chart-step";
import {
  demoProfile,
  depthDomain,
  depthGridRows,
  isZoomPressed,
  LabelPlacer,
  readingAt,
  timeTicks,
  zoomPlotWidth,
} from "./profile-geometry";

describe("profile geometry", () => {
  it("picks time ticks at least 56 px apart, with a blank label at 0", () => {
    const sixty = timeTicks(600, 60);
    expect(sixty.stepMin).toBe(10);
    expect(sixty.ticks.map((tick) => tick.label)).toEqual(["", "10", "20", "30", "40", "50", "60"]);
    expect(timeTicks(600, 30).stepMin).toBe(5);
    const five = timeTicks(600, 5);
    expect(five.stepMin).toBe(0.5);
    expect(five.ticks.slice(0, 4).map((tick) => [tick.value, tick.label])).toEqual([[0, ""], [0.5, "0:30"], [1, "1:00"], [1.5, "1:30"]]);
    expect(timeTicks(100, 600).stepMin).toBe(60);
  });

  it("sets the depth domain and its grid rows from the deepest depth", () => {
    expect(depthDomain(45)).toEqual([-2.25, 50.400000000000006]);
    expect(depthGridRows(45).map((row) => row.label)).toEqual(["10m", "20m", "30m", "40m", "50m"]);
    expect(depthGridRows(60)).toHaveLength(6);
    expect(depthGridRows(0)).toEqual([]);
  });

  it("widens the plot by zoom mode", () => {
    expect([zoomPlotWidth("fit", 800, 75), zoomPlotWidth("full", 800, 75), zoomPlotWidth("5min", 800, 75), zoomPlotWidth("10min", 800, 75)]).toEqual([800, 800, 12000, 6000]);
    expect(zoomPlotWidth("auto", 800, 75)).toBe(1500);
    expect(zoomPlotWidth("auto", 800, 10)).toBe(800);
    expect([isZoomPressed("full", "fit"), isZoomPressed("auto", "fit"), isZoomPressed("5min", "5min")]).toEqual([true, false, true]);
  });

  it("draws the demo dive: a 60 m dive on 16/40 with its stops and switches", () => {
    const demo = demoProfile();
    const at = (minute: number) => demo.find((step) => step.time === minute);
    expect([5, 15, 25].map((minute) => at(minute)?.ceiling)).toEqual([1, 9, 30]);
    expect([at(0)?.depth, at(3)?.depth, at(4)?.ceiling, at(26)?.depth, at(28)?.depth]).toEqual([0, 60, 0, 50, 30]);
    expect([at(38)?.gas, at(55)?.gas, at(72)?.depth, demo.at(-1)?.time, demo.at(-1)?.depth]).toEqual(["50%", "80%", 6, 75, 0]);
    expect(demo.map((step) => step.time)).toEqual([...demo.map((step) => step.time)].sort((a, b) => a - b));
  });

  it("reads interpolated depth and ceiling, and the gas of the step at a boundary", () => {
    const steps = (capturedAnswer("plan_dive.trimix_60m_20min").data as PlanResult).steps.map(toChartStep);
    expect(readingAt(steps, 20)?.depth).toBe(60);
    expect(readingAt(steps, 0.5)?.depth).toBe(10);
    const atSwitch = readingAt(steps, 34);
    expect([atSwitch?.gas, atSwitch?.depth]).toEqual(["50%", 21]);
    expect(readingAt(steps, 33.5)?.gas).toBe("50%");
    expect(readingAt(steps, 200)).toBeNull();
    expect(readingAt([], 1)).toBeNull();
  });

  it("drops a label that overlaps a placed one, without moving it", () => {
    const placer = new LabelPlacer();
    expect(placer.place({ x: 0, y: 0, width: 50, height: 14 })).toBe(true);
    expect(placer.place({ x: 51, y: 0, width: 50, height: 14 })).toBe(false);
    expect(placer.place({ x: 52, y: 0, width: 50, height: 14 })).toBe(true);
    expect(placer.placeFirst([{ x: 10, y: 5, width: 10, height: 14 }, { x: 10, y: 20, width: 10, height: 14 }])).toEqual({ x: 10, y: 20, width: 10, height: 14 });
  });
});
