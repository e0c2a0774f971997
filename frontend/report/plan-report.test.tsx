import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import type { CcrBailoutResult, PlanResult } from "../planner/engine-types";
import { toChartStep } from "../results/chart-step";
import { initialResults } from "../results/plan-results";
import { CCR_80M, TRIMIX_REFERENCE } from "../results/testdata/plans";
import { capturedAnswer } from "../test/engine-answers";
import { pageFooterStyle, PlanReport, planReportData, type PlanReportData } from "./plan-report";

// The chart draws in Chromium; here only what the report asks of it is checked.
const chartProps = vi.hoisted(() => ({ last: null as Record<string, unknown> | null }));
vi.mock("../results/dive-profile-chart", () => ({
  DiveProfileChart: (props: Record<string, unknown>) => {
    chartProps.last = props;
    return <div data-testid="profile-chart" />;
  },
}));

const ccr = capturedAnswer("plan_dive.ccr_80m_25min").data as PlanResult;
const ccrBailout = capturedAnswer("plan_ccr_bailout.ccr_80m_25min").data as CcrBailoutResult;
const trimix = capturedAnswer("plan_dive.trimix_60m_20min").data as PlanResult;

function dataOf(plan: typeof CCR_80M, result: PlanResult | null, bailout: CcrBailoutResult | null = null): PlanReportData {
  const state = {
    ...initialResults(),
    ...(result ? { plannerSteps: result.steps, diveSteps: result.steps.map(toChartStep), planSummary: result.summary, planWarnings: result.warnings } : {}),
    bailoutOutput: bailout,
  };
  return planReportData(plan, state, "Bühlmann ZHL-16C · GF 30/80");
}

function open(data: PlanReportData, extra: Partial<Parameters<typeof PlanReport>[0]> = {}) {
  const onClose = vi.fn();
  const view = render(<PlanReport open onClose={onClose} data={data} {...extra} />);
  return { ...view, onClose };
}

const eyebrows = () =>
  screen.getAllByRole("heading", { level: 2 }).map((h) => `${h.previousElementSibling?.textContent} ${h.textContent}`);

afterEach(() => {
  document.documentElement.removeAttribute("data-theme");
});

describe("the rebreather report", () => {
  it("prints the engine's figures on the cover and numbers the sections in order", () => {
    open(dataOf(CCR_80M, ccr, ccrBailout), { user: { firstName: "Ana", lastName: "Diaz", email: "ana@example.com" } });
    const dialog = screen.getByRole("dialog", { name: "Dive plan report" });
    const figure = (label: string) => within(dialog).getByText(label, { selector: "dt" }).nextElementSibling?.textContent;
    const s = ccr.summary;
    expect(figure("Max Depth")).toBe(`${s.maxDepthM.toFixed(1)} m`);
    expect(figure("Total Runtime")).toBe(`${Math.round(s.totalRuntimeMin)} min`);
    expect(figure("TTS")).toBe(`${Math.round(s.ttsMin)} min`);
    expect(figure("First Stop")).toBe(s.firstStopDepthM == null ? "-" : `${s.firstStopDepthM.toFixed(1)} m`);
    expect(figure("CNS")).toBe(`${Math.round(s.cnsPercent)} %`);
    expect(figure("OTU")).toBe(`${Math.round(s.otu)}`);
    expect(figure("Algorithm")).toBe("Bühlmann ZHL-16C · GF 30/80");
    expect(screen.getByText("Dive Plan · Draft")).toBeTruthy();
    expect(within(screen.getByRole("table", { name: "Dive Team" })).getByText("Ana Diaz")).toBeTruthy();

    expect(eyebrows()).toEqual([
      "Section 01 Dive Profile",
      "Section 02 Decompression Schedule",
      "Section 03 Bailout Scenarios",
      "Section 04 Gas Plan",
    ]);
    expect(chartProps.last).toMatchObject({ animate: false, hideZoomControls: true, initialZoom: "fit", showMaxDepth: true, showLegend: true });
    expect(chartProps.last?.gasColors).toMatchObject({ "10/70": "#4a9eca", "15/55": "#d4b832" });
  });

  it("prints each bailout scenario with the engine's TTS and gas, and the loop gas budget", () => {
    open(dataOf(CCR_80M, ccr, ccrBailout));
    const scenario = ccrBailout.scenarios[0];
    const row = within(screen.getByRole("table", { name: "Bailout Scenarios" })).getAllByRole("row")[1];
    const cells = within(row).getAllByRole("cell").map((c) => c.textContent);
    expect(cells[0]).toBe(scenario.label);
    expect(cells[1]).toBe(`${Math.round(scenario.bailoutAtMin)} min @ ${scenario.bailoutDepthM.toFixed(1)} m`);
    expect(cells[2]).toBe(String(Math.round(scenario.output.summary.ttsMin)));
    const first = scenario.output.summary.gasConsumption[0];
    expect(cells[3]).toContain(`${Math.round(first.volumeLiters)} L`);

    const budget = ccr.summary.ccrGasPlan!;
    const ccrTable = screen.getByRole("table", { name: "CCR gas" });
    const oxygen = within(ccrTable).getAllByRole("row")[1];
    expect(within(oxygen).getAllByRole("cell").map((c) => c.textContent)).toEqual([
      "Oxygen",
      `${Math.round(budget.oxygen.requiredL)} L`,
      budget.oxygen.availableL == null ? "-" : `${Math.round(budget.oxygen.availableL)} L`,
      budget.oxygen.sufficiency,
    ]);
    expect(within(ccrTable).getAllByRole("row")).toHaveLength(2 + budget.diluents.length);
    expect(screen.getByText(`Reserve multiple: ${budget.reserveMultiple}`)).toBeTruthy();
  });

  it("prints the schedule in the report's columns", () => {
    open(dataOf(CCR_80M, ccr));
    const headers = within(screen.getByRole("table", { name: "Decompression Schedule" }))
      .getAllByRole("columnheader")
      .map((h) => h.textContent?.replace(/\s+/g, " ").trim() ?? "");
    expect(headers.map((h) => h.split(" ")[0])).toEqual(["Depth", "Phase", "Time", "Runtime", "Gas", "ppO₂", "Density", "END", "Ceiling", "CNS", "OTU"]);
  });
});

describe("edge cases", () => {
  it("prints a plan without a summary with a bare cover and the gas plan without consumption", () => {
    open(dataOf(TRIMIX_REFERENCE, null));
    expect(screen.queryByText("Max Depth")).toBeNull();
    expect(screen.getByRole("table", { name: "Gas Plan" })).toBeTruthy();
    expect(screen.queryByText("Gas Consumption")).toBeNull();
    expect(eyebrows()).toEqual(["Section 01 Levels", "Section 02 Gas Plan"]);
  });

  it("prints no loop gas table for an open-circuit plan", () => {
    open(dataOf(TRIMIX_REFERENCE, trimix));
    expect(screen.getByText("Gas Consumption")).toBeTruthy();
    expect(screen.queryByRole("table", { name: "CCR gas" })).toBeNull();
    const name = within(screen.getByRole("table", { name: "Gas Plan" })).getAllByRole("row")[1];
    expect(within(name).getAllByRole("cell").map((c) => c.textContent)).toEqual([
      "Trimix 18/45", "18", "45", "-", "-", "12 L × 2", "232 bar", "1.40 bar", "-",
    ]);
  });

  it("keeps three warnings in the footer and gives four the next numbered section", () => {
    const warn = (message: string) => ({ severity: "Warning" as const, code: "x", message, timeMin: 10 });
    const base = dataOf(TRIMIX_REFERENCE, null);
    const { unmount } = open({ ...base, planWarnings: [warn("a"), warn("b")], storeWarnings: ["c"] });
    expect(eyebrows()).toEqual(["Section 01 Levels", "Section 02 Gas Plan"]);
    expect(within(document.querySelector(".report-footer") as HTMLElement).getByText("Warnings")).toBeTruthy();
    unmount();
    open({ ...base, planWarnings: [warn("a"), warn("b"), warn("d")], storeWarnings: ["c"] });
    expect(eyebrows()).toEqual(["Section 01 Levels", "Section 02 Gas Plan", "Section 03 Warnings"]);
    expect(screen.getAllByText("@ 10 min", { exact: false })).toHaveLength(3);
  });

  it("prints a name and notes with markup as text, and no team table without anyone", () => {
    const base = dataOf(TRIMIX_REFERENCE, null);
    open({ ...base, meta: { ...base.meta, name: "<img src=x onerror=alert(1)>", notes: "<b>bold</b>" } });
    expect(screen.getAllByText("<img src=x onerror=alert(1)>").length).toBeGreaterThan(0);
    expect(screen.getByText("<b>bold</b>")).toBeTruthy();
    expect(document.querySelector("b")).toBeNull();
    expect(screen.queryByRole("table", { name: "Dive Team" })).toBeNull();
    expect(screen.getByText("Generated by Benthorix", { selector: ".report-footer__brand" })).toBeTruthy();
    expect(screen.getByText(/^Generated \d{1,2} [A-Z][a-z]{2} \d{4}, \d{2}:\d{2} · Plan date -$/)).toBeTruthy();
  });
});

describe("the dialog", () => {
  it("focuses Close on opening and closes on Escape", () => {
    const { onClose } = open(dataOf(TRIMIX_REFERENCE, null));
    expect(document.activeElement?.textContent).toBe("Close");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onClose).toHaveBeenCalled();
  });

  it("prints in the light theme and puts the dark one back, also from the browser's menu", async () => {
    document.documentElement.setAttribute("data-theme", "dark");
    let themeWhilePrinting: string | null = null;
    const print = vi.fn(() => {
      themeWhilePrinting = document.documentElement.getAttribute("data-theme");
    });
    open(dataOf(TRIMIX_REFERENCE, null), { print });
    await act(async () => {
      fireEvent.click(screen.getByText("Print"));
      await new Promise((resolve) => setTimeout(resolve, 100));
    });
    expect(print).toHaveBeenCalledTimes(1);
    expect(themeWhilePrinting).toBe("light");
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");

    act(() => void window.dispatchEvent(new Event("beforeprint")));
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    act(() => void window.dispatchEvent(new Event("afterprint")));
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
  });
});

it("keeps a plan name inside the printed footer's string", () => {
  const style = pageFooterStyle('a"}body{display:none}\\\n</style>', "1 Mar 2026");
  expect(style).toContain('content:"a\\"}body{display:none}\\\\ \\3c /style>"');
  expect(style).toContain('content:"Generated by Benthorix"');
});
