// The tissue graph drawn for three compartments, whose rows are 40 px: its cells, band, path and
// labels in the drawing, the SVG ECharts makes of it, and the reading card.
import { fireEvent, render, screen } from "@testing-library/react";
import * as echarts from "echarts";
import { describe, expect, it } from "vitest";

import type { RuntimeRow } from "../planner/engine-types";
import { tissueColumns } from "./tissue-columns";
import { TissueGraph, tissueGraphOption } from "./tissue-graph";

const cell = (compartment: number, saturationPercent: number, extra = {}) => ({
  compartment,
  halfTimeMin: [5, 10, 20][compartment],
  saturationPercent,
  gfPercent: saturationPercent,
  isLeading: false,
  isControlling: false,
  ...extra,
});
const columns = tissueColumns([
  { timeMin: 0, depthM: 0, limitUsedPercent: 12, tissues: [cell(0, 10, { isLeading: true }), cell(1, 8), cell(2, 5)] },
  { timeMin: 10, depthM: 40, limitUsedPercent: 60, tissues: [cell(0, 70, { isLeading: true }), cell(1, 55), cell(2, 30)] },
  { timeMin: 20, depthM: 40, limitUsedPercent: 130, tissues: [cell(0, 95), cell(1, 130, { isLeading: true }), cell(2, 80, { isControlling: true })] },
  { timeMin: 30, depthM: 6, limitUsedPercent: -5, tissues: [cell(0, 40), cell(1, 85, { isLeading: true, isControlling: true }), cell(2, 90)] },
] as unknown as RuntimeRow[]);

type Element = { type: string; shape?: Record<string, number> & { points?: number[][] }; style?: { text?: string; fill?: unknown } ; x?: number; y?: number };

describe("tissue graph of three compartments", () => {
  // 492 px leaves a 400 px plot: four columns of 100 px from x 64.
  const drawn = tissueGraphOption(columns, 492, { columns, gfLow: 30, gfHigh: 80 }, null);
  const elements = (drawn.option.graphic.elements as Element[]);
  const texts = elements.filter((element) => element.type === "text").map((element) => element.style?.text);

  it("draws 40 px rows of cells 0.5 px narrower and 1 px lower than their slots", () => {
    expect(drawn.height).toBe(60 + 6 + 3 * 40 + 26);
    const cells = elements.filter((element) => element.type === "rect");
    expect(cells).toHaveLength(12);
    expect([...new Set(cells.map((element) => element.shape!.y))]).toEqual([66, 106, 146]);
    expect([...new Set(cells.map((element) => element.shape!.x))]).toEqual([64, 164, 264, 364]);
    expect(cells.every((element) => element.shape!.width === 99.5 && element.shape!.height === 39)).toBe(true);
    // Only the leading compartment at 130 % is hatched.
    const hatched = cells.filter((element) => typeof element.style?.fill !== "string");
    expect(hatched.map((element) => [element.shape!.x, element.shape!.y])).toEqual([[264, 106]]);
    expect(texts.slice(-11, -8)).toEqual(["C1\n5′", "C2\n10′", "C3\n20′"]);
  });

  it("lifts the band's top to 130, puts a share below ambient on its 0 line, and follows the leading row", () => {
    const [area, line] = elements.filter((element) => element.type === "polygon" || (element.type === "polyline" && element.shape!.points!.every((point) => point[1] <= 60)));
    expect(area.type).toBe("polygon");
    expect(line.shape!.points!.map((point) => point[1])).toEqual([18 + 36 * (1 - 12 / 130), 18 + 36 * (1 - 60 / 130), 18, 54]);
    const path = elements.find((element) => element.type === "polyline" && element.shape!.points![0][1] > 60)!;
    expect(path.shape!.points).toEqual([[114, 86], [214, 86], [314, 126], [414, 126]]);
    const dots = elements.filter((element) => element.type === "circle");
    expect(dots.map((element) => element.shape!.r)).toEqual([3, 3, 3, 3]);
    expect(texts).toEqual(expect.arrayContaining(["Lo", "Hi", "Leading compartment, % of GF window"]));
    expect(texts.slice(-8)).toEqual(["0", "5", "10", "15", "20", "25", "30", "min"]);
  });

  it("renders to SVG with the hatch pattern and every row label", () => {
    const chart = echarts.init(null, null, { renderer: "svg", ssr: true, width: 492, height: drawn.height });
    try {
      chart.setOption(drawn.option);
      const svg = chart.renderToSVGString();
      expect(svg).toContain("<pattern");
      for (const label of ["C1", "C2", "C3", "20′"]) expect(svg).toContain(label);
    } finally {
      chart.dispose();
    }
  });

  it("reads the over-limit column with its ceiling-setting compartment", () => {
    render(<TissueGraph columns={columns} gfLow={30} gfHigh={80} />);
    const plot = screen.getByRole("img", { name: /^Tissue saturation heat map over 30 min, 3 compartments\. Peak load C2 at 130\.0 % of its M-value, at 20 min, over the limit\./ });
    fireEvent.keyDown(plot, { key: "End" });
    fireEvent.keyDown(plot, { key: "ArrowLeft" });
    const card = document.querySelector(".tissue-graph__card")!;
    expect(card.className).toContain("tissue-graph__card--over");
    expect(Array.from(card.querySelectorAll("dt, dd, p"), (node) => node.textContent)).toEqual([
      "20 min · 40.0 m",
      "LEADING", "C2 (10′ ½t)",
      "LOAD", "130.0 % of limit",
      "GF USED", "130.0 %",
      "SETS CEILING", "C3 (20′ ½t)",
      "▲ OVER LIMIT",
    ]);
    fireEvent.keyDown(plot, { key: "End" });
    expect(Array.from(card.querySelectorAll("dd"), (node) => node.textContent)).toEqual(["C2 (10′ ½t)", "85.0 % of limit", "Below ambient"]);
    expect(screen.getByText(/^30 min, 6\.0 m\. Leading C2, load 85\.0 % of limit\. GF window used Below ambient\.$/)).toBeTruthy();
  });
});
