import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { capturedEngineCall } from "../../test/engine-answers/captured-engine";
import type { BlendingResult } from "../engine-types";
import type { PlanGasMix } from "../plan-model";
import { BlendingCalculator } from "./blending-calculator";
import { blendingInput, PRESSURE_NOT_BELOW_TARGET, READY_TO_BLEND, type BlendConditions } from "./blending-model";
import { ENGINE_QUIET_MS } from "./engine-call";

const callEngine = vi.hoisted(() => vi.fn());
vi.mock("../../shell/api", () => ({ callEngine }));
// Rendering whole sections is slow on a loaded machine; the default five seconds is too tight.
vi.setConfig({ testTimeout: 30_000 });

const gas = (o2: number, he: number, workingPressureBar?: number): PlanGasMix => ({
  id: 7,
  name: o2 === 21 && he === 0 ? "Air" : `Nitrox ${o2}`,
  o2,
  he,
  color: "#4a9eca",
  useType: "Deco Gas",
  cylinders: { sizeL: 12, count: 1, mount: "sling", ...(workingPressureBar ? { workingPressureBar } : {}) },
});

const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const next = () => screen.getByRole("button", { name: "Next →" }) as HTMLButtonElement;
const settle = () => act(() => vi.advanceTimersByTimeAsync(ENGINE_QUIET_MS));

beforeEach(() => {
  vi.useFakeTimers();
  callEngine.mockReset();
  callEngine.mockImplementation((command: string, args: unknown) => capturedEngineCall(command, args));
});

afterEach(() => vi.useRealTimers());

describe("blending calculator against the engine", () => {
  it("refuses a current pressure that is not below the target", async () => {
    render(<BlendingCalculator open gas={gas(21, 0, 200)} onClose={() => {}} />);
    expect(screen.getByText("Gas Blending Calculator · Air")).toBeTruthy();
    type("Current Pressure (bar)", "200");
    await settle();
    expect(screen.getByRole("status").textContent).toBe(PRESSURE_NOT_BELOW_TARGET);
    expect(next().disabled).toBe(true);
  });

  it("shows the engine's own warning for 100 bar of 21/35 towards a 32 % gas at 200 bar", async () => {
    render(<BlendingCalculator open gas={gas(32, 0, 200)} onClose={() => {}} />);
    type("He %", "35");
    type("Current Pressure (bar)", "100");
    await settle();
    const answer = await capturedEngineCall<BlendingResult>("calculate_gas_blend", {
      input: { current: { o2Percent: 21, hePercent: 35, pressureBar: 100 }, target: { o2Percent: 32, hePercent: 0 }, targetPressureBar: 200 },
    });
    expect(answer.isValid).toBe(false);
    const warning = answer.warnings![0];
    expect(screen.getByRole("status").textContent).toBe(typeof warning === "string" ? warning : warning.message);
    expect(screen.getByRole("status").textContent).not.toBe(PRESSURE_NOT_BELOW_TARGET);
    expect(next().disabled).toBe(true);
  });

  it("fills 50 bar of air to 32 % at 200 bar with oxygen, then air, one step at a time", async () => {
    render(<BlendingCalculator open gas={gas(32, 0, 200)} onClose={() => {}} />);
    await settle();
    expect(screen.getByRole("status").textContent).toBe(READY_TO_BLEND);
    fireEvent.click(next());
    expect(screen.getByText("Step 1 of 2")).toBeTruthy();
    expect(screen.getByText("Add Oxygen")).toBeTruthy();
    expect(screen.getByText("After Adding Oxygen")).toBeTruthy();
    expect(screen.getByText("Starting Mix")).toBeTruthy();
    fireEvent.click(next());
    expect(screen.getByText("Step 2 of 2")).toBeTruthy();
    expect(screen.getByText("Add Air")).toBeTruthy();
    fireEvent.click(next());
    expect(screen.getByText("Final Result")).toBeTruthy();
    expect(screen.getByText("32% O₂, 0% He, 68% N₂ @ 200 bar")).toBeTruthy();
    expect(screen.getByText("Always follow proper gas blending safety procedures and verify final mix with analyzer")).toBeTruthy();
  });

  it("decants from configured sources and reports the supply", async () => {
    render(<BlendingCalculator open gas={gas(32, 0, 200)} onClose={() => {}} />);
    fireEvent.click(screen.getAllByRole("radio", { name: "On" })[0]);
    expect(screen.getAllByText("Unlimited bank (no sources configured)")).toHaveLength(3);
    const addOxygen = screen.getAllByRole("button", { name: "+ Add Cylinder" })[0];
    fireEvent.click(addOxygen);
    fireEvent.click(screen.getAllByRole("button", { name: "+ Add Cylinder" })[0]);
    expect(screen.getAllByRole("button", { name: "+ Add Cylinder" })).toHaveLength(2);
    fireEvent.change(screen.getAllByLabelText("Size (L)")[0], { target: { value: "50" } });
    fireEvent.change(screen.getAllByLabelText("Pressure (bar)")[0], { target: { value: "200" } });
    await settle();
    expect(screen.getByText(/^Fill (not )?achievable from configured sources$/)).toBeTruthy();
    fireEvent.click(next());
    expect(screen.getByText(/^Source 1 · 50 L$/)).toBeTruthy();
  });
});

describe("blending request", () => {
  it("sends only supply cylinders with a positive size and pressure, and no supply without decanting", () => {
    const conditions: BlendConditions = {
      current: { o2: 21, he: 0, pressureBar: 50 },
      target: { o2: 32, he: 0 },
      targetPressureBar: 200,
      decanting: true,
      targetSizeL: 12,
      oxygen: [
        { sizeL: 50, pressureBar: 200 },
        { sizeL: 0, pressureBar: 150 },
      ],
      helium: [{ sizeL: 50, pressureBar: 0 }],
      topUp: [],
    };
    expect(blendingInput(conditions).supply).toEqual({ targetSizeL: 12, oxygenSources: [{ sizeL: 50, pressureBar: 200 }], heliumSources: [], topUpSources: [] });
    expect(blendingInput({ ...conditions, decanting: false })).not.toHaveProperty("supply");
  });
});
