// The profile chart's overlays: the gas strip's hover card and the warning markers' titles, on the
// model and as Testing Library sees the chart.
import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import type { PlanResult } from "../planner/engine-types";
import { capturedAnswer } from "../test/engine-answers";
import { toChartStep } from "./chart-step";
import { DiveProfileChart } from "./dive-profile-chart";
import { profileModel } from "./profile-model";
import { bandCard, bandIndexAt, markerHits } from "./profile-overlays";

const trimix = (capturedAnswer("plan_dive.trimix_60m_20min").data as PlanResult).steps.map(toChartStep);
const HEIGHT = 320;

describe("profile overlays", () => {
  const model = profileModel(trimix, {}, { width: 1000, height: HEIGHT });
  const xAt = (minutes: number) => model.x(minutes);

  it("names the hovered gas band in full, kept inside the view", () => {
    expect([bandIndexAt(model.bands, 10), bandIndexAt(model.bands, 40), bandIndexAt(model.bands, 60), bandIndexAt(model.bands, 80)]).toEqual([0, 1, 2, -1]);
    const cases: [number, number, number, string | null][] = [
      // pointer at minute, scroll, view width, card text
      [10, 0, 1000, "18/45 OC"],
      [42, 0, 1000, "50% OC from 21.0 m"],
      [60, 0, 1000, "100% OC from 6.0 m"],
    ];
    for (const [minute, scroll, view, text] of cases) expect(bandCard(model, xAt(minute), scroll, view)?.text ?? null).toBe(text);
    expect(bandCard(model, 20, 0, 1000)).toBeNull();
    const atRightEdge = bandCard(model, xAt(model.durationMin) - 1, 0, 1000)!;
    expect(atRightEdge.x + atRightEdge.width).toBeLessThanOrEqual(996);
    const scrolled = bandCard(model, xAt(1), 300, 400)!;
    expect(scrolled.x).toBe(304);
    expect(scrolled.colour).toBe(model.bands[0].colour);
  });

  it("gives each warning marker in the profile's time an 18 px hit area centred on it", () => {
    const marked = profileModel(trimix, { warningMarkers: [{ timeMin: 51, label: "ppO2 1.62 bar", severity: "error" }, { timeMin: 500, label: "late", severity: "warning" }] }, { width: 1000, height: HEIGHT });
    expect(markerHits(marked)).toEqual([{ label: "ppO2 1.62 bar", severity: "error", x: marked.x(51) - 9, y: marked.y(6) - 9, size: 18 }]);
  });
});

describe("profile chart overlays in the page", () => {
  const widthOf = Object.getOwnPropertyDescriptor(Element.prototype, "clientWidth")!;
  beforeEach(() => {
    // jsdom lays nothing out: the chart gets a 1000 px container and its surface sits at 0, 0.
    Object.defineProperty(Element.prototype, "clientWidth", { configurable: true, get: () => 1000 });
  });
  afterEach(() => Object.defineProperty(Element.prototype, "clientWidth", widthOf));

  it("shows a band's full label on hover and titles the warning markers", () => {
    render(<DiveProfileChart steps={trimix} animate={false} height={HEIGHT} warningMarkers={[{ timeMin: 51, label: "ppO2 1.62 bar", severity: "error" }]} />);
    const plot = screen.getByRole("img", { name: /^Dive profile\. Max depth 60\.0 m/ });
    const model = profileModel(trimix, {}, { width: 1000, height: HEIGHT });
    fireEvent.pointerMove(plot, { pointerType: "mouse", clientX: model.x(42), clientY: HEIGHT - 20 });
    expect(screen.getByRole("tooltip").textContent).toBe("50% OC from 21.0 m");
    expect(document.querySelector(".profile-chart__card")).toBeNull();
    // Back over the profile the band card gives way to the reading.
    fireEvent.pointerMove(plot, { pointerType: "mouse", clientX: model.x(20), clientY: 120 });
    expect(screen.queryByRole("tooltip")).toBeNull();
    expect(document.querySelector(".profile-chart__card")?.textContent).toMatch(/^RUNTIME20:00DEPTH60\.0 m/);
    fireEvent.pointerLeave(plot);
    expect(document.querySelector(".profile-chart__card")).toBeNull();
    expect(screen.getByTitle("ppO2 1.62 bar").style.width).toBe("18px");
  });
});
