import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { readFileSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";

import type { CcrBailoutResult, PlanResult } from "../planner/engine-types";
import { GF_CALIBRATION } from "../planner/inputs/testdata/plans";
import { buildPlanInput } from "../planner/plan-input";
import type { PlanRecord } from "../planner/plan-model";
import { REBREATHER } from "../planner/testdata/plans";
import { toChartStep } from "../results/chart-step";
import { initialResults } from "../results/plan-results";
import { CCR_80M, TRIMIX_REFERENCE } from "../results/testdata/plans";
import { capturedAnswer } from "../test/engine-answers";
import { pageFooterStyle, PlanReport, planReportData, type PlanReportData } from "./plan-report";

// The chart draws in Chromium; here only what the report asks of it is checked.
const chartProps = vi.hoisted(() => ({ last: null as Record<string, unknown> | null, tissues: null as Record<string, unknown> | null }));
vi.mock("../results/dive-profile-chart", () => ({
  DiveProfileChart: (props: Record<string, unknown>) => {
    chartProps.last = props;
    return <div data-testid="profile-chart" />;
  },
}));
vi.mock("../results/tissue-graph", () => ({
  TissueGraph: (props: Record<string, unknown>) => {
    chartProps.tissues = props;
    return <div data-testid="tissue-graph" />;
  },
}));

const ccr = capturedAnswer("plan_dive.ccr_80m_25min").data as PlanResult;
const ccrBailout = capturedAnswer("plan_ccr_bailout.ccr_80m_25min").data as CcrBailoutResult;
const trimix = capturedAnswer("plan_dive.trimix_60m_20min").data as PlanResult;

type ReportPlan = Pick<PlanRecord, "meta" | "levels" | "gasMixes" | "config">;

function dataOf(plan: ReportPlan, result: PlanResult | null, bailout: CcrBailoutResult | null = null): PlanReportData {
  const state = {
    ...initialResults(),
    ...(result
      ? {
          plannerSteps: result.steps,
          diveSteps: result.steps.map(toChartStep),
          planSummary: result.summary,
          planWarnings: result.warnings,
          hybridOutput: result.hybridOutput ?? null,
          gfSolverOutput: result.gfSolverOutput ?? null,
        }
      : {}),
    bailoutOutput: bailout,
  };
  return planReportData(plan, state);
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
    const cover = dialog.querySelector(".report-cover") as HTMLElement;
    const figure = (label: string) => within(cover).getByText(label, { selector: "dt" }).nextElementSibling?.textContent;
    const s = ccr.summary;
    expect(figure("Max Depth")).toBe(`${s.maxDepthM.toFixed(1)} m`);
    expect(figure("Total Runtime")).toBe(`${Math.round(s.totalRuntimeMin)} min`);
    expect(figure("TTS")).toBe(`${Math.round(s.ttsMin)} min`);
    expect(figure("First Stop")).toBe(s.firstStopDepthM == null ? "-" : `${s.firstStopDepthM.toFixed(1)} m`);
    expect(figure("CNS")).toBe(`${Math.round(s.cnsPercent)} %`);
    expect(figure("OTU")).toBe(`${Math.round(s.otu)}`);
    expect(figure("Algorithm")).toBe("Bühlmann ZHL-16C");
    expect(screen.getByText("Dive Plan · Draft")).toBeTruthy();
    expect(within(screen.getByRole("table", { name: "Dive Team" })).getByText("Ana Diaz")).toBeTruthy();

    expect(eyebrows()).toEqual([
      "Section 01 Dive Profile",
      "Section 02 Decompression Schedule",
      "Section 03 Bailout Scenarios",
      "Section 04 Gas Plan",
      "Section 05 Parameters & Settings",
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
    expect(document.querySelector(".report-figures")).toBeNull();
    expect(within(document.querySelector(".report-cover") as HTMLElement).queryByText("Algorithm")).toBeNull();
    expect(eyebrows()).toEqual(["Section 01 Levels", "Section 02 Gas Plan", "Section 03 Parameters & Settings"]);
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
    const footer = () => document.querySelector(".report-footer") as HTMLElement;
    const messages = (element: Element) => [...element.querySelectorAll(".report-warning")].map((item) => item.textContent);
    const { unmount } = open({ ...base, planWarnings: [warn("a"), warn("b")], storeWarnings: ["c"] });
    expect(eyebrows()).toEqual(["Section 01 Levels", "Section 02 Gas Plan", "Section 03 Parameters & Settings"]);
    expect(within(footer()).getByText("Warnings")).toBeTruthy();
    expect(messages(footer())).toEqual(["Warning a @ 10 min", "Warning b @ 10 min", "Warning c"]);
    unmount();
    open({ ...base, planWarnings: [warn("a"), warn("b"), warn("d")], storeWarnings: ["c"] });
    expect(eyebrows()).toEqual(["Section 01 Levels", "Section 02 Gas Plan", "Section 03 Parameters & Settings", "Section 04 Warnings"]);
    expect(messages(footer())).toEqual([]);
    expect(within(footer()).queryByText("Warnings")).toBeNull();
    expect(messages(screen.getByRole("region", { name: "Warnings" }))).toHaveLength(4);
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

const meta = (name: string) => ({ name, date: "", time: "", location: "", invitees: [] });
const HYBRID_FRONTIER: ReportPlan = { ...TRIMIX_REFERENCE, config: { ...TRIMIX_REFERENCE.config, algorithm: "hybrid-frontier" } };
const HYBRID_INPUT = resolve(__dirname, "testdata", "report-hybrid-frontier.json");

describe("parameters and model analyses", () => {
  const settings = (group: string) =>
    Object.fromEntries(
      Array.from(within(screen.getByRole("region", { name: "Parameters & Settings" })).getByRole("group", { name: group }).querySelectorAll(".report-settings__row"), (row) => [
        row.querySelector("dt")?.textContent,
        row.querySelector("dd")?.textContent,
      ]),
    );
  const block = (title: string) => screen.getByRole("heading", { level: 3, name: title }).closest(".report-block") as HTMLElement;

  it("lists the plan's settings and its tissues against the GF pair, with no model analyses for Bühlmann", () => {
    const answer = capturedAnswer("plan_dive.golden_rebreather").data as PlanResult;
    open(dataOf({ ...REBREATHER, meta: meta("Loop 60 m") }, answer));
    expect(settings("Algorithm")).toMatchObject({ Model: "Bühlmann ZHL-16C", "GF Low/High": "30/75" });
    expect(settings("CCR")).toMatchObject({ "Custom Setpoint @ 40 m": "1.2 bar", "Custom Setpoint @ 20 m": "1 bar", "Scrubber Duration": "180 min" });
    const parameters = screen.getByRole("region", { name: "Parameters & Settings" });
    expect(within(parameters).getAllByRole("heading", { level: 3 }).map((h) => h.textContent)).toEqual([
      "Algorithm", "Environment", "Decompression Discipline", "Descent & Ascent Rates", "Gas Consumption Rates", "CCR", "ICD Checks", "Air Breaks", "Tissue Saturation",
    ]);
    expect(block("Tissue Saturation").querySelector(".report-eyebrow")?.textContent).toBe("Physiology");
    const columns = chartProps.tissues?.columns as unknown[];
    expect(columns).toHaveLength(answer.steps.filter((row) => (row.tissues?.length ?? 0) > 0).length);
    expect(chartProps.tissues).toMatchObject({ limit: "gf", gfLow: 30, gfHigh: 75 });
  });

  it("prints the GF solver's fit as the engine answered it", () => {
    const answer = capturedAnswer("plan_dive.gf_calibration").data as PlanResult;
    const fit = answer.gfSolverOutput!;
    open(dataOf({ ...GF_CALIBRATION, meta: meta("GF fit") }, answer));
    const figures = within(block("GF Solver")).getAllByRole("definition").map((dd) => `${dd.previousElementSibling?.textContent}=${dd.textContent}`);
    const pct = (fraction: number) => Math.round(fraction * 100);
    expect(figures).toEqual([
      `Fitted GF Low/High=${pct(fit.fittedGfLow)}/${pct(fit.fittedGfHigh)}`,
      `Raw GF Low/High=${pct(fit.rawGfLow)}/${pct(fit.rawGfHigh)}`,
      `RMSE=${fit.rmseGfError.toFixed(4)}`,
      `Samples Used/Discarded=${fit.samplesUsed}/${fit.samplesDiscarded}`,
    ]);
    expect(block("GF Solver").querySelector(".report-eyebrow")?.textContent).toBe("Models");
    expect(settings("Algorithm")).toMatchObject({ Model: "GF Solver", "GF Solver Mode": "Auto-fit", "Fitted GF": `${pct(fit.fittedGfLow)}/${pct(fit.fittedGfHigh)}` });
    expect(screen.queryByText("Hybrid Frontier")).toBeNull();
    expect(chartProps.tissues).toMatchObject({ limit: "gf", gfLow: GF_CALIBRATION.config.gfLow, gfHigh: GF_CALIBRATION.config.gfHigh });
  });

  it("asks the engine for the hybrid frontier plan it was captured from", () => {
    const text = `${JSON.stringify({ input: buildPlanInput(HYBRID_FRONTIER.levels, HYBRID_FRONTIER.gasMixes, HYBRID_FRONTIER.config) }, null, 1)}\n`;
    if (process.env.BENTHORIX_UPDATE_GOLDEN === "1") writeFileSync(HYBRID_INPUT, text);
    expect(text).toBe(readFileSync(HYBRID_INPUT, "utf8"));
  });

  it("prints the hybrid frontier as the engine answered it, its schedules not selectable", () => {
    const answer = capturedAnswer("plan_dive.report_hybrid_frontier").data as PlanResult;
    const hybrid = answer.hybridOutput!;
    expect(hybrid.frontier.length).toBeGreaterThan(0);
    open(dataOf(HYBRID_FRONTIER, answer));
    const card = block("Hybrid Frontier");
    expect(card.querySelector(".report-eyebrow")?.textContent).toBe("Models");
    expect(within(card).queryAllByRole("button")).toEqual([]);
    const pills = [...card.querySelectorAll(".frontier-pill")];
    expect(pills.map((pill) => pill.querySelector(".frontier-pill__label")?.textContent?.split(" ").at(-1)).sort()).toEqual(hybrid.frontier.map((entry) => entry.label).sort());
    expect(card.querySelector(".frontier-pill--active .frontier-pill__label")?.textContent).toContain(hybrid.selectedLabel);
    expect(settings("Algorithm")).toMatchObject({ Model: "Frontier" });
    expect(within(document.querySelector(".report-cover") as HTMLElement).getByText("Frontier")).toBeTruthy();
    expect(screen.queryByText("GF Solver", { selector: "h3" })).toBeNull();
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
    fireEvent.click(screen.getByText("Print"));
    // Printing waits for two painted frames, which a loaded machine can stretch well past 100 ms.
    await waitFor(() => expect(print).toHaveBeenCalledTimes(1));
    expect(themeWhilePrinting).toBe("light");
    await waitFor(() => expect(document.documentElement.getAttribute("data-theme")).toBe("dark"));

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
