import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { readFileSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { capturedEngineCall } from "../../test/engine-answers/captured-engine";
import type { PlanResult } from "../engine-types";
import { planDive } from "../engine-calls";
import { buildPlanInput } from "../plan-input";
import { defaultPlannerConfig, type PlanGasMix, type PlannerConfig } from "../plan-model";
import { usePlanStore } from "../plan-store";
import { NO_BREATHABLE } from "../testdata/plans";
import { inputRefusal, useReviewGating } from "./gating";
import { GasesSection } from "./gases-section";
import { PlanSections } from "./plan-sections";
import { INSTRUCTOR_NOTICE, PlanInputsProvider, type PlanInputsContextValue } from "./section-kit";
import { GF_CALIBRATION, INPUT_GOLDEN_PLANS } from "./testdata/plans";

const callEngine = vi.hoisted(() => vi.fn());
vi.mock("../../shell/api", () => ({ callEngine }));
// Rendering whole sections is slow on a loaded machine; the default five seconds is too tight.
vi.setConfig({ testTimeout: 30_000 });

const bottomGas: PlanGasMix = {
  id: 1,
  name: "Air",
  o2: 21,
  he: 0,
  color: "#4a9eca",
  useType: "Bottom Gas",
  cylinders: { sizeL: 12, count: 1, workingPressureBar: 232, mount: "back" },
};

function openPlan(parts: { levels?: { depth: number; bottomTime: number }[]; gasMixes?: PlanGasMix[]; config?: Partial<PlannerConfig>; section?: string }) {
  usePlanStore.setState({
    levels: (parts.levels ?? [{ depth: 40, bottomTime: 20 }]).map((level, index) => ({ id: index + 1, label: "", ...level })),
    gasMixes: parts.gasMixes ?? [bottomGas],
    config: { ...defaultPlannerConfig(), ...parts.config },
    plannerActiveSection: parts.section ?? "profile",
  });
}

function GatingReason() {
  const gating = useReviewGating();
  return <output data-testid="gating">{gating.reason ?? ""}</output>;
}

function renderSections(context: Partial<PlanInputsContextValue> = {}) {
  const value: PlanInputsContextValue = { readOnly: false, readOnlyNotice: "Set by the plan owner", computedMaxDepthM: null, gfSolverOutput: null, ...context };
  return render(
    <PlanInputsProvider value={value}>
      <PlanSections />
      <GatingReason />
    </PlanInputsProvider>,
  );
}

const config = () => usePlanStore.getState().config;

beforeEach(() => {
  localStorage.clear();
  callEngine.mockReset();
  callEngine.mockImplementation((command: string, args: unknown) => capturedEngineCall(command, args));
});

describe("profile section", () => {
  it("still offers Add level with every level removed, and gates on the gases", () => {
    openPlan({ gasMixes: [{ ...bottomGas, useType: "Deco Gas", cylinders: { ...bottomGas.cylinders!, mount: "sling" } }] });
    renderSections();
    fireEvent.click(screen.getByRole("button", { name: "Remove level" }));
    expect(usePlanStore.getState().levels).toEqual([]);
    expect(screen.getByRole("button", { name: "Add level" })).toBeTruthy();
    expect(screen.getByTestId("gating").textContent).toBe("Open circuit mode requires a Bottom Gas to be configured.");
  });

  it("shows the depth's message for 0.5 and stores 1 on leaving", () => {
    openPlan({});
    renderSections();
    const depth = screen.getByLabelText("Depth");
    fireEvent.change(depth, { target: { value: "0.5" } });
    expect(screen.getByText("Depth must be at least 1 m")).toBeTruthy();
    expect(usePlanStore.getState().levels[0].depth).toBe(40);
    fireEvent.blur(depth);
    expect(usePlanStore.getState().levels[0].depth).toBe(1);
    const time = screen.getByLabelText("Bottom Time");
    fireEvent.change(time, { target: { value: "12.5" } });
    expect(screen.getByText("Enter a whole number")).toBeTruthy();
    fireEvent.blur(time);
    expect(usePlanStore.getState().levels[0].bottomTime).toBe(20);
  });

  it("says the engine's refusal of a level's depth at that level's field, from a failed run or an unplannable summary", () => {
    openPlan({ levels: [{ depth: 40, bottomTime: 20 }, { depth: 400, bottomTime: 5 }] });
    const refusal = "Level 2 depth must be more than 0 m and at most 300 m. It is 400 m.";
    const unresolvable = { reason: "InvalidRequest", detail: refusal, depthM: null };
    expect(inputRefusal({ planError: null, planSummary: { unresolvable } as never })).toBe(refusal);
    expect(inputRefusal({ planError: null, planSummary: { unresolvable: { ...unresolvable, reason: "NeverClears" } } as never })).toBeNull();
    act(() => usePlanStore.setState({ planSummary: { unresolvable } as never }));
    renderSections();
    const errors = screen.getAllByRole("alert").map((alert) => alert.textContent);
    expect(errors).toEqual([refusal]);
    const depths = screen.getAllByLabelText("Depth");
    expect(depths[1].getAttribute("aria-invalid")).toBe("true");
    expect(depths[0].getAttribute("aria-invalid")).toBeNull();
    act(() => usePlanStore.setState({ planSummary: null, planError: "Level 1 time must be zero or more minutes. Set a time and plan again." }));
    expect(screen.getAllByLabelText("Bottom Time")[0].getAttribute("aria-invalid")).toBe("true");
    act(() => usePlanStore.setState({ planError: null }));
  });

  it("adds a level of 20 m for 15 min with its depth focused and selected", () => {
    openPlan({});
    renderSections();
    fireEvent.click(screen.getByRole("button", { name: "Add level" }));
    const levels = usePlanStore.getState().levels;
    expect(levels.map((level) => [level.depth, level.bottomTime])).toEqual([
      [40, 20],
      [20, 15],
    ]);
    expect(screen.getByText("Level 2")).toBeTruthy();
    const focused = document.activeElement as HTMLInputElement;
    expect(focused.dataset.levelDepth).toBe(String(levels[1].id));
    expect([focused.selectionStart, focused.selectionEnd]).toEqual([0, 2]);
  });
});

describe("deco section", () => {
  it("holds a GF pair out of order with both cross messages, then stores both once in order", () => {
    openPlan({ config: { gfLow: 40, gfHigh: 70 }, section: "deco" });
    renderSections();
    const low = screen.getByLabelText("GF Low");
    const high = screen.getByLabelText("GF High");
    fireEvent.change(low, { target: { value: "85" } });
    expect(screen.getByText("GF Low must be at most GF High (70 %)")).toBeTruthy();
    expect(screen.getByText("GF High must be at least GF Low (85 %)")).toBeTruthy();
    expect([config().gfLow, config().gfHigh]).toEqual([40, 70]);
    fireEvent.change(high, { target: { value: "90" } });
    expect([config().gfLow, config().gfHigh]).toEqual([85, 90]);
    expect(screen.queryByText(/must be at most GF High/)).toBeNull();
  });

  it("marks the matching preset, else a Custom chip with the pair", () => {
    openPlan({ config: { gfLow: 40, gfHigh: 85 }, section: "deco" });
    renderSections();
    expect(screen.getByRole("button", { name: /Standard/ }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: /Conservative/ }));
    expect([config().gfLow, config().gfHigh]).toEqual([30, 70]);
    act(() => usePlanStore.getState().updateConfig({ gfLow: 40 }));
    // The pair a new plan starts from is a preset of its own.
    expect(screen.getByRole("button", { name: /Moderate/ }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.queryByText("Custom")).toBeNull();
    act(() => usePlanStore.getState().updateConfig({ gfLow: 35 }));
    expect(screen.getByText("Custom")).toBeTruthy();
    expect(screen.getAllByText("GF 35/70").length).toBeGreaterThan(0);
  });

  it("shows a legacy model's state and switches only to a listed model", () => {
    openPlan({ config: { algorithm: "hybrid-frontier" }, section: "deco" });
    renderSections();
    expect(screen.getByText("Legacy Algorithm")).toBeTruthy();
    expect(screen.getByText("Benthorix Frontier")).toBeTruthy();
    const trigger = screen.getByRole("button", { name: "Switch Algorithm: Switch to…" });
    fireEvent.click(trigger);
    fireEvent.click(screen.getByRole("option", { name: "Thalmann E-L" }));
    expect(config().algorithm).toBe("thalmann");
    expect(screen.queryByText("Legacy Algorithm")).toBeNull();
    expect(screen.getByRole("button", { name: "Parameter Set: VVal-79 (Air/N₂-O₂)" })).toBeTruthy();
  });

  it("shows the fitted factors of a Thalmann GF Calibration plan from the engine's answer", async () => {
    const result = await planDive(buildPlanInput(GF_CALIBRATION.levels, GF_CALIBRATION.gasMixes, GF_CALIBRATION.config));
    const solver = (result as PlanResult).gfSolverOutput!;
    expect(solver.fittedGfLow).toBeGreaterThan(0);
    openPlan({ levels: GF_CALIBRATION.levels, gasMixes: GF_CALIBRATION.gasMixes, config: GF_CALIBRATION.config, section: "deco" });
    renderSections({ gfSolverOutput: solver });
    const rows = screen.getByText("Fitted GF Low").closest("dl")!;
    expect(within(rows).getByText(`${Math.round(solver.fittedGfLow * 100)} %`)).toBeTruthy();
    expect(within(rows).getByText(`${Math.round(solver.fittedGfHigh * 100)} %`)).toBeTruthy();
  });
});

describe("contingency and travel", () => {
  it("stops the overrun table at six rows", () => {
    openPlan({ config: { overrunConfig: { enabled: true, rows: [{ extraTimeMin: 5, extraDepthM: 3 }] } }, section: "contingency" });
    renderSections();
    const add = screen.getByRole("button", { name: "Add overrun" });
    for (let i = 0; i < 8; i++) fireEvent.click(add);
    expect(config().overrunConfig!.rows).toHaveLength(6);
    expect(config().overrunConfig!.rows[5]).toEqual({ extraTimeMin: 5, extraDepthM: 3 });
    expect((add as HTMLButtonElement).disabled).toBe(true);
    expect(add.getAttribute("title")).toBe("6 rows is the planner's limit");
    expect(screen.getByText("6 rows is the planner's limit.")).toBeTruthy();
    expect(screen.getByLabelText("Row 6: + m over")).toBeTruthy();
  });

  it("shows an absent overrun table off and empty", () => {
    openPlan({ config: { overrunConfig: undefined }, section: "contingency" });
    renderSections();
    expect(screen.getByRole("radio", { name: "Off" }).getAttribute("aria-checked")).toBe("true");
    expect(screen.queryByLabelText("Row 1: + min over")).toBeNull();
  });

  it("ends one segment of a 40 m plan at 20 m and adds an open-ended one; the computed depth wins when positive", () => {
    openPlan({ levels: [{ depth: 40, bottomTime: 20 }], section: "rates" });
    const view = renderSections();
    fireEvent.click(screen.getByRole("button", { name: "Add segment" }));
    expect(config().descentSegments).toEqual([
      { toDepthM: 20, rateMPerMin: 20 },
      { toDepthM: null, rateMPerMin: 20 },
    ]);
    expect(screen.getByText("20 m")).toBeTruthy();
    view.unmount();
    renderSections({ computedMaxDepthM: 44 });
    fireEvent.click(screen.getByRole("button", { name: "Add segment" }));
    expect(config().descentSegments.map((segment) => segment.toDepthM)).toEqual([20, 32, null]);
    fireEvent.click(screen.getAllByRole("button", { name: "Remove segment" })[2]);
    expect(config().descentSegments.map((segment) => segment.toDepthM)).toEqual([20, null]);
  });
});

describe("sections", () => {
  it("returns to profile when a rebreather plan on the CCR section switches to open circuit", () => {
    openPlan({ config: { ccrMode: true }, section: "ccr", gasMixes: [{ ...bottomGas, useType: "Onboard Diluent", cylinders: { count: 1, mount: "onboard" } }] });
    renderSections();
    expect(screen.getByRole("heading", { name: "CCR Settings" })).toBeTruthy();
    act(() => usePlanStore.getState().updateConfig({ ccrMode: false }));
    expect(usePlanStore.getState().plannerActiveSection).toBe("profile");
    expect(screen.getByRole("heading", { name: "Depth Profile" })).toBeTruthy();
    expect(screen.queryByRole("tab", { name: "CCR" })).toBeNull();
  });

  it("lists Profile, Gases and Deco as tabs on narrow screens and the rest in the More menu", () => {
    const matchMedia = vi.fn(() => ({ matches: true, addEventListener: vi.fn(), removeEventListener: vi.fn() }));
    vi.stubGlobal("matchMedia", matchMedia);
    try {
      openPlan({});
      renderSections();
      expect(screen.getAllByRole("tab").map((tab) => tab.textContent)).toEqual(["Profile", "Gases", "Deco", "More"]);
      fireEvent.click(screen.getByRole("tab", { name: "More" }));
      const menu = screen.getByRole("listbox", { name: "More plan sections" });
      expect(within(menu).getAllByRole("option").map((option) => option.textContent)).toEqual(["Work Rates", "Contingency", "Travel", "Environment", "ICD Safety"]);
      fireEvent.click(within(menu).getByRole("option", { name: "Environment" }));
      expect(usePlanStore.getState().plannerActiveSection).toBe("environment");
      expect(screen.getByRole("tab", { name: "More · Environment" }).getAttribute("aria-selected")).toBe("true");
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("orders the gas list for display only: loop, open circuit, both; oxygen first, deepest switch first", () => {
    const mix = (id: number, name: string, useType: PlanGasMix["useType"], switchDepthM?: number): PlanGasMix => ({
      ...bottomGas,
      id,
      name,
      useType,
      limitsOc: { maxPpO2Bar: 1.6, ...(switchDepthM !== undefined ? { switchDepthM } : {}) },
      limitsCcr: { maxPpO2Bar: 1.2, ...(switchDepthM !== undefined ? { switchDepthM } : {}) },
    });
    const gasMixes = [
      mix(1, "O2 deco", "Deco Gas", 6),
      mix(2, "Both", "Diluent + Bailout"),
      mix(3, "EAN50", "Deco Gas", 21),
      mix(4, "Diluent", "Onboard Diluent"),
      mix(5, "Oxygen", "CCR Oxygen"),
      mix(6, "Bailout", "OC Bailout"),
    ];
    openPlan({ gasMixes, section: "gases", config: { ccrMode: true } });
    const { container } = render(<PlanSections gases={<GasesSection />} />);
    const names = Array.from(container.querySelectorAll(".plan-gas-row__name")).map((element) => element.textContent);
    expect(names).toEqual(["Oxygen", "Diluent", "Bailout", "EAN50", "O2 deco", "Both"]);
    expect(usePlanStore.getState().gasMixes.map((entry) => entry.id)).toEqual([1, 2, 3, 4, 5, 6]);
  });
});

describe("members of a shared plan", () => {
  it("see levels, stop settings, travel, environment and ICD read-only with the notice; the rest stays editable", () => {
    const trimix = { ...bottomGas, name: "Trimix 18/45", o2: 18, he: 45 };
    openPlan({ levels: [{ depth: 45, bottomTime: 25 }], gasMixes: [trimix], config: { minStopTimeSec: 30, icdConfig: { ...defaultPlannerConfig().icdConfig!, minDepthM: 0, checkPpn2Increase: false } } });
    usePlanStore.setState((state) => ({ levels: [{ ...state.levels[0], label: "wreck" }] }));
    renderSections({ readOnly: true, readOnlyNotice: INSTRUCTOR_NOTICE });
    expect(screen.getByText(INSTRUCTOR_NOTICE)).toBeTruthy();
    expect(screen.getByText("wreck")).toBeTruthy();
    expect(screen.getByText("45 m · 25 min")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Add level" })).toBeNull();

    fireEvent.click(screen.getByRole("tab", { name: "Decompression" }));
    expect(screen.getByText("30 s")).toBeTruthy();
    expect(screen.queryByRole("button", { name: /Min Stop Time/ })).toBeNull();
    expect(screen.getByLabelText("GF Low")).toBeTruthy();

    fireEvent.click(screen.getByRole("tab", { name: "ICD Safety" }));
    expect(screen.getByText("Every switch")).toBeTruthy();
    expect(screen.getByText("Enabled · max 20 % pts")).toBeTruthy();
    expect(screen.getByText("Disabled")).toBeTruthy();
    expect(screen.getByText("Enabled · ±2 m")).toBeTruthy();

    fireEvent.click(screen.getByRole("tab", { name: "Work Rates" }));
    expect(screen.getByLabelText("Working SAC (L/min)")).toBeTruthy();
  });
});

describe("ICD section", () => {
  it("explains itself without helium and disables a limit whose check is off", () => {
    openPlan({ section: "icd" });
    const view = renderSections();
    expect(screen.getByText(/Isobaric counter-diffusion applies to helium mixes/)).toBeTruthy();
    view.unmount();
    openPlan({ section: "icd", gasMixes: [{ ...bottomGas, o2: 18, he: 45 }] });
    renderSections();
    const group = screen.getByRole("region", { name: "Composition" });
    fireEvent.click(within(group).getAllByRole("radio", { name: "Off" })[0]);
    expect(config().icdConfig!.checkN2FractionIncrease).toBe(false);
    const limit = screen.getByLabelText("Max N₂ Increase (% pts)") as HTMLInputElement;
    expect(limit.disabled).toBe(true);
    expect(limit.title).toBe("Turn the check on to set its limit");
  });
});

describe("review gating against the engine", () => {
  it("gates a gas set the engine finds uncovered with the engine's coverage message", async () => {
    vi.useFakeTimers();
    try {
      openPlan({ levels: NO_BREATHABLE.levels, gasMixes: NO_BREATHABLE.gasMixes, config: NO_BREATHABLE.config });
      renderSections();
      expect(screen.getByTestId("gating").textContent).toBe("");
      await act(() => vi.advanceTimersByTimeAsync(300));
      const expected = ((await capturedEngineCall("check_gas_set", { input: buildPlanInput(NO_BREATHABLE.levels, NO_BREATHABLE.gasMixes, NO_BREATHABLE.config) })) as { code: string; message: string }[]).find(
        (warning) => warning.code === "gasSetNoBreathableAtMaxDepth",
      )!.message;
      expect(screen.getByTestId("gating").textContent).toBe(expected);
    } finally {
      vi.useRealTimers();
    }
  });

  it("names a rebreather plan without a diluent first", () => {
    openPlan({ config: { ccrMode: true }, gasMixes: [{ ...bottomGas, useType: "CCR Oxygen", o2: 100, cylinders: { count: 1, mount: "onboard" } }] });
    renderSections();
    expect(screen.getByTestId("gating").textContent).toBe("CCR mode requires an Onboard Diluent gas to be configured.");
  });
});

// BENTHORIX_UPDATE_GOLDEN=1 rewrites the engine inputs; the engine answers are then re-captured.
describe("engine inputs of the section tests", () => {
  it.each(INPUT_GOLDEN_PLANS.map((plan) => [plan.file, plan] as const))("%s", (file, plan) => {
    const path = resolve(__dirname, "testdata", file);
    const text = `${JSON.stringify({ input: buildPlanInput(plan.levels, plan.gasMixes, plan.config) }, null, 1)}\n`;
    if (process.env.BENTHORIX_UPDATE_GOLDEN === "1") writeFileSync(path, text);
    expect(readFileSync(path, "utf8")).toBe(text);
  });
});
