import { act, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { capturedEngineCall } from "../../test/engine-answers/captured-engine";
import type { AnalysisResult } from "../engine-types";
import type { PlanGasMix } from "../plan-model";
import { GasCard } from "./gas-card";
import { ENGINE_QUIET_MS } from "./engine-call";

const callEngine = vi.hoisted(() => vi.fn());
vi.mock("../../shell/api", () => ({ callEngine }));
// Rendering whole sections is slow on a loaded machine; the default five seconds is too tight.
vi.setConfig({ testTimeout: 30_000 });

const ean50: PlanGasMix = {
  id: 2,
  name: "EAN50",
  o2: 50,
  he: 0,
  color: "#64c88c",
  useType: "Deco Gas",
  cylinders: { sizeL: 7, count: 1, workingPressureBar: 200, mount: "sling" },
  limitsOc: { maxPpO2Bar: 1.6 },
};

const salt = { waterType: "salt", altitudeM: 0 };

async function settle() {
  // The MOD lookup, then the analysis at the block's depth.
  for (let i = 0; i < 3; i++) await act(() => vi.advanceTimersByTimeAsync(ENGINE_QUIET_MS));
}

function figure(block: HTMLElement, label: string): string {
  const term = within(block).getAllByText(label, { selector: "dt" })[0];
  return term.nextElementSibling!.textContent!.replace(" ⚠", "");
}

beforeEach(() => {
  vi.useFakeTimers();
  callEngine.mockReset();
  callEngine.mockImplementation((command: string, args: unknown) => capturedEngineCall(command, args));
});

afterEach(() => vi.useRealTimers());

describe("gas card against the engine", () => {
  it("evaluates a deco EAN50 at 1.6 without a switch depth at its MOD in a 60 m plan", async () => {
    render(<GasCard mix={ean50} planMaxDepthM={60} {...salt} />);
    await settle();
    const block = screen.getByRole("region", { name: "Open circuit" });
    const lookup = await capturedEngineCall<AnalysisResult>("analyze_gas", { input: { mix: { o2Percent: 50, hePercent: 0 }, depthM: 60, maxPpo2: 1.6, waterType: "salt", altitudeM: 0 } });
    // About 22 m in salt water; the engine rounds its MOD down to a whole metre.
    expect(lookup.modM).toBeGreaterThanOrEqual(21);
    expect(lookup.modM).toBeLessThan(22.5);
    expect(figure(block, "MOD")).toBe(`${lookup.modM!.toFixed(1)} m`);
    expect(within(block).getByText("ppO₂ ≤ 1.60 bar")).toBeTruthy();
    // At its MOD the block shows no separate MOD rule.
    expect(within(block).queryByText(/^MOD /)).toBeNull();
  });

  it("evaluates it at 18 m labelled Max depth in an 18 m plan, and at a 21 m switch depth labelled Switch depth", async () => {
    const view = render(<GasCard mix={ean50} planMaxDepthM={18} {...salt} />);
    await settle();
    expect(figure(screen.getByRole("region", { name: "Open circuit" }), "Max depth")).toBe("18.0 m");
    view.unmount();
    render(<GasCard mix={{ ...ean50, limitsOc: { maxPpO2Bar: 1.6, switchDepthM: 21 } }} planMaxDepthM={60} {...salt} />);
    await settle();
    const block = screen.getByRole("region", { name: "Open circuit" });
    expect(figure(block, "Switch depth")).toBe("21.0 m");
    const at21 = await capturedEngineCall<AnalysisResult>("analyze_gas", { input: { mix: { o2Percent: 50, hePercent: 0 }, depthM: 21, maxPpo2: 1.6, waterType: "salt", altitudeM: 0 } });
    expect(figure(block, "ppO₂")).toBe(at21.ppo2.toFixed(2));
  });

  it("shows None for the MOD of oxygen at a limit of 0.8", async () => {
    const oxygen: PlanGasMix = { ...ean50, id: 3, name: "Oxygen", o2: 100, limitsOc: { maxPpO2Bar: 0.8 } };
    render(<GasCard mix={oxygen} planMaxDepthM={60} {...salt} />);
    await settle();
    expect(figure(screen.getByRole("region", { name: "Open circuit" }), "MOD")).toBe("None");
  });

  it("gives a Diluent + Bailout gas two blocks whose advisories name their circuit", async () => {
    const both: PlanGasMix = {
      id: 3,
      name: "Trimix 18/45",
      o2: 18,
      he: 45,
      color: "#d4b832",
      useType: "Diluent + Bailout",
      cylinders: { sizeL: 11.1, count: 1, workingPressureBar: 207, mount: "sling" },
      limitsOc: { maxPpO2Bar: 1.4 },
      limitsCcr: { maxPpO2Bar: 1.2 },
    };
    const { container } = render(<GasCard mix={both} planMaxDepthM={60} {...salt} />);
    await settle();
    expect(screen.getAllByRole("region").map((region) => region.getAttribute("aria-label"))).toEqual(["Open circuit", "Diluent loop"]);
    const advisories = Array.from(container.querySelectorAll(".gas-advisory")).map((item) => item.textContent!);
    expect(advisories.length).toBeGreaterThan(0);
    expect(advisories.some((text) => text.startsWith("Open circuit: "))).toBe(true);
    expect(advisories.some((text) => text.startsWith("Diluent loop: "))).toBe(true);
    expect(advisories.every((text) => /^(Open circuit|Diluent loop): /.test(text))).toBe(true);
  });

  it("marks a card whose gas breaks its limits and lists errors, then warnings, then notes", async () => {
    const air: PlanGasMix = { ...ean50, id: 1, name: "Air", o2: 21, useType: "Bottom Gas", cylinders: { sizeL: 12, count: 2, workingPressureBar: 232, mount: "back" }, limitsOc: { maxPpO2Bar: 1.4 } };
    const { container } = render(<GasCard mix={air} planMaxDepthM={70} {...salt} />);
    await settle();
    expect(screen.getByText("Check limits")).toBeTruthy();
    expect(screen.getByText("Primary")).toBeTruthy();
    expect(screen.getByText("Bottom Gas · Backmount Double · 12 L × 2 · 232 bar")).toBeTruthy();
    const severities = Array.from(container.querySelectorAll(".gas-advisory")).map((item) => item.className.replace("gas-advisory gas-advisory--", ""));
    // Air at 70 m is past its oxygen limit: the engine's error stays an error, listed first.
    expect(severities[0]).toBe("error");
    expect(severities).toContain("warning");
    const rank = severities.map((severity) => ["error", "warning", "info"].indexOf(severity));
    expect(rank).toEqual([...rank].sort((a, b) => a - b));
  });
});

describe("gas card calls", () => {
  it("drops an answer that arrives after a newer change, and answers after the card is gone", async () => {
    const calls: { args: { input: { depthM: number } }; resolve: (value: unknown) => void }[] = [];
    callEngine.mockImplementation((_command: string, args: { input: { depthM: number } }) => new Promise((resolve) => calls.push({ args, resolve })));
    const carried: PlanGasMix = { ...ean50, useType: "Bottom Gas", cylinders: { sizeL: 12, count: 1, mount: "back" } };
    const view = render(<GasCard mix={carried} planMaxDepthM={20} {...salt} />);
    await act(() => vi.advanceTimersByTimeAsync(ENGINE_QUIET_MS));
    view.rerender(<GasCard mix={carried} planMaxDepthM={18} {...salt} />);
    await act(() => vi.advanceTimersByTimeAsync(ENGINE_QUIET_MS));
    expect(calls.map((call) => call.args.input.depthM)).toEqual([20, 18]);
    const answerOf = (index: number) => capturedEngineCall<AnalysisResult>("analyze_gas", calls[index].args);
    const at18 = await answerOf(1);
    await act(async () => calls[1].resolve(at18));
    await act(async () => calls[0].resolve(await answerOf(0)));
    const block = screen.getByRole("region", { name: "Open circuit" });
    expect(figure(block, "ppO₂")).toBe(at18.ppo2.toFixed(2));
    expect(figure(block, "Max depth")).toBe("18.0 m");
    view.rerender(<GasCard mix={carried} planMaxDepthM={15} {...salt} />);
    await act(() => vi.advanceTimersByTimeAsync(ENGINE_QUIET_MS));
    view.unmount();
    const errors = vi.spyOn(console, "error");
    await act(async () => calls[2].resolve(await answerOf(2)));
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
  });

  it("waits 280 ms after the last change before asking", async () => {
    callEngine.mockImplementation(() => new Promise(() => {}));
    const carried: PlanGasMix = { ...ean50, useType: "Bottom Gas", cylinders: { sizeL: 12, count: 1, mount: "back" } };
    const view = render(<GasCard mix={carried} planMaxDepthM={30} {...salt} />);
    for (const depth of [31, 32, 33]) {
      await act(() => vi.advanceTimersByTimeAsync(200));
      view.rerender(<GasCard mix={carried} planMaxDepthM={depth} {...salt} />);
    }
    await act(() => vi.advanceTimersByTimeAsync(ENGINE_QUIET_MS - 1));
    expect(callEngine).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(callEngine).toHaveBeenCalledTimes(1);
    expect(callEngine.mock.calls[0][1].input.depthM).toBe(33);
  });
});
