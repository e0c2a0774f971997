// The profile's drawing, checked on the model and on the SVG that ECharts' server-side renderer
// makes of it.
import * as echarts from "echarts";
import { describe, expect, it } from "vitest";

import type { PlanResult } from "../planner/engine-types";
import { capturedAnswer } from "../test/engine-answers";
import { toChartStep, type ChartStep } from "./chart-step";
import { revealsProfile } from "./dive-profile-chart";
import { profileModel, spokenProfile, spokenReading, stepsUntil } from "./profile-model";
import { DEFAULT_PROFILE_COLOURS, profileChartOption } from "./profile-option";

const trimix = (capturedAnswer("plan_dive.trimix_60m_20min").data as PlanResult).steps.map(toChartStep);
const noCeiling = (capturedAnswer("plan_dive.thalmann_series_3_dives").data as PlanResult).steps.map((row) => ({ ...toChartStep(row), ceiling: 0 }));
const size = { width: 900, height: 320 };

function svgOf(steps: ChartStep[], options = {}, head = Infinity): string {
  const chart = echarts.init(null, null, { renderer: "svg", ssr: true, width: size.width, height: size.height });
  try {
    chart.setOption(profileChartOption(profileModel(steps, options, size, head), size.height, DEFAULT_PROFILE_COLOURS));
    return chart.renderToSVGString();
  } finally {
    chart.dispose();
  }
}

describe("profile drawing", () => {
  it("draws no decompression band, ceiling line or ceiling legend for a plan without a ceiling", () => {
    const model = profileModel(noCeiling, { showLegend: true } as never, size);
    expect([model.ceiling, model.decoBand]).toEqual([[], []]);
    expect(model.legend.map((entry) => entry.kind)).not.toContain("ceiling");
    expect(svgOf(noCeiling)).not.toContain(DEFAULT_PROFILE_COLOURS.decoLine);
    const withCeiling = profileModel(trimix, {}, size);
    expect(withCeiling.legend.slice(-2).map((entry) => entry.label)).toEqual(["Deco ceiling", "Deco obligation"]);
    expect(svgOf(trimix)).toContain(DEFAULT_PROFILE_COLOURS.decoLine);
  });

  it("draws the whole profile at once without a reveal, and cuts it at the head during one", () => {
    expect([revealsProfile(true, 0, false), revealsProfile(true, 0.1, true), revealsProfile(false, 1, false), revealsProfile(true, 0.1, false)]).toEqual([false, false, false, true]);
    expect(profileModel(trimix, {}, size).steps).toEqual(trimix);
    const cut = stepsUntil(trimix, 0.5);
    expect(cut.map((step) => [step.time, step.depth])).toEqual([[0, 0], [0.5, 10]]);
    const half = profileModel(trimix, {}, size, 30);
    expect(half.steps.at(-1)?.time).toBe(30);
    expect(half.switches).toEqual([]);
  });

  it("drops a label that would overlap an earlier one instead of shifting it", () => {
    // Two one-minute stops a metre apart: the second label would sit on the first.
    const steps: ChartStep[] = [
      { time: 0, depth: 0, ceiling: 0, gas: "air", mode: "OC", type: "level" },
      { time: 2, depth: 20, ceiling: 0, gas: "air", mode: "OC", type: "descent" },
      { time: 20, depth: 20, ceiling: 3, gas: "air", mode: "OC", type: "level" },
      { time: 21, depth: 4, ceiling: 3, gas: "air", mode: "OC", type: "ascent" },
      { time: 22, depth: 4, ceiling: 3, gas: "air", mode: "OC", type: "stop" },
      { time: 22.1, depth: 3, ceiling: 2, gas: "air", mode: "OC", type: "ascent" },
      { time: 23, depth: 3, ceiling: 0, gas: "air", mode: "OC", type: "stop" },
      { time: 24, depth: 0, ceiling: 0, gas: "air", mode: "OC", type: "ascent" },
    ];
    const model = profileModel(steps, {}, size);
    const stops = model.texts.filter((text) => text.kind === "stop");
    expect(stops).toHaveLength(1);
    expect(stops[0].box.x).toBe(model.x(21) + 6);
    const svg = svgOf(steps);
    expect(svg.split(">1 min<").length - 1).toBe(1);
    expect(svg).toContain("18 min @ 20.0 m");
  });

  it("labels switches, levels, stops and the deepest point of the reference dive", () => {
    const model = profileModel(trimix, { showMaxDepth: true }, { width: 1600, height: 360 });
    expect(model.switches.map((item) => item.text)).toEqual(["→ 50% OC", "→ 100% OC"]);
    expect(model.texts.find((text) => text.kind === "level")?.text).toBe("20 min @ 60.0 m");
    expect(model.texts.some((text) => text.kind === "maxDepth" && text.text === "Max 60.0 m")).toBe(true);
    expect(model.bands.map((band) => [band.fullLabel, band.fromMin])).toEqual([
      ["18/45 OC", 0],
      ["50% OC from 21.0 m", 32.999999999999986],
      ["100% OC from 6.0 m", 50.999999999999986],
    ]);
    expect(model.markers).toEqual([]);
    const marked = profileModel(trimix, { warningMarkers: [{ timeMin: 51, label: "ppO2", severity: "error" }, { timeMin: 500, label: "late", severity: "warning" }] }, size);
    expect(marked.markers.map((marker) => [marker.label, marker.depth])).toEqual([["ppO2", 6]]);
  });

  it("speaks the profile and the reading", () => {
    expect(spokenProfile([])).toBe("Dive profile, no data.");
    expect(spokenProfile(trimix)).toBe(
      "Dive profile. Max depth 60.0 m, runtime 75 min. Gases: 18/45, 50%, 100%. Includes a decompression ceiling. Use the left and right arrow keys to read values.",
    );
    expect(spokenReading(trimix, 20)).toBe("Runtime 20:00, depth 60.0 m, ceiling 31.1 m, 18/45 OC");
  });
});
