// What a focused scenario adds to the profile: its loop runs in a stroke of their own, the bail
// point, and the stretch on which the loop is only assumed.
import * as echarts from "echarts";
import { describe, expect, it } from "vitest";

import type { CcrBailoutResult } from "../planner/engine-types";
import { capturedAnswer } from "../test/engine-answers";
import { profileModel } from "./profile-model";
import { DEFAULT_PROFILE_COLOURS, profileChartOption } from "./profile-option";
import { focusScenario, loopAssumedSpan } from "./scenarios";
import { scenarioChartSteps } from "./shown-plan";

const unbreathable = capturedAnswer("plan_ccr_bailout.pdf_ccr_unbreathable").data as CcrBailoutResult;
const all = focusScenario("all", unbreathable, true)!;
const steps = scenarioChartSteps(all.output);
const span = loopAssumedSpan(all)!;
const size = { width: 900, height: 320 };
const HIGH_CONTRAST = "#f2f6fb";

function svgOf(options: object): string {
  const chart = echarts.init(null, null, { renderer: "svg", ssr: true, width: size.width, height: size.height });
  try {
    const model = profileModel(steps, options, size);
    chart.setOption(profileChartOption(model, size.height, { ...DEFAULT_PROFILE_COLOURS, ccStroke: HIGH_CONTRAST }, true, 0.12, false));
    return chart.renderToSVGString();
  } finally {
    chart.dispose();
  }
}

describe("scenario layers of the profile", () => {
  it("bands the assumed stretch with its label, placed before every card, and cuts it at the head", () => {
    const model = profileModel(steps, { assumedSpan: span }, size);
    expect(model.assumed).toEqual(span);
    expect(model.texts[0]).toMatchObject({ kind: "assumed", text: "Loop assumed" });
    expect(model.texts[0].box.x).toBeCloseTo(model.x(span.fromMin) + 4);
    const halfway = (span.fromMin + span.toMin) / 2;
    expect(profileModel(steps, { assumedSpan: span }, size, halfway).assumed).toEqual({ ...span, toMin: halfway });
    expect(profileModel(steps, { assumedSpan: span }, size, span.fromMin - 1).assumed).toBeNull();
    expect(svgOf({ assumedSpan: span })).toContain("Loop assumed");
  });

  it("strokes the loop runs in the high-contrast ink only when asked, and keeps the gas fills", () => {
    const apart = profileModel(steps, { ccStrokeVar: "--chart-overlay-ink" }, size);
    expect(apart.ccStroked).toBe(true);
    expect(apart.runs.some((run) => run.mode === "CC")).toBe(true);
    expect(svgOf({ ccStrokeVar: "--chart-overlay-ink" })).toContain(`stroke="${HIGH_CONTRAST}"`);
    expect(svgOf({})).not.toContain(`stroke="${HIGH_CONTRAST}"`);
  });

  it("marks the bail point on the profile's depth at the bail time", () => {
    const model = profileModel(steps, { bailoutAtMin: all.bailoutAtMin! }, size);
    expect(model.bailPoint).toEqual([all.bailoutAtMin, 80]);
    const svg = svgOf({ bailoutAtMin: all.bailoutAtMin! });
    for (const radius of ["10", "9", "2.5"]) expect(svg).toMatch(new RegExp(`<circle[^>]* r="${radius}"`));
  });
});
