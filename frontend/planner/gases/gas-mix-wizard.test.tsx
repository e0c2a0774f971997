import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { capturedEngineCall } from "../../test/engine-answers/captured-engine";
import type { OptimalMixResult } from "../engine-types";
import type { PlanGasMix } from "../plan-model";
import { GasMixWizard, RESET_AFTER_CLOSE_MS, type GasMixWizardProps } from "./gas-mix-wizard";

const callEngine = vi.hoisted(() => vi.fn());
vi.mock("../../shell/api", () => ({ callEngine }));
// Rendering whole sections is slow on a loaded machine; the default five seconds is too tight.
vi.setConfig({ testTimeout: 30_000 });

function renderWizard(props: Partial<GasMixWizardProps> = {}) {
  const onSave = vi.fn();
  const onClose = vi.fn();
  const all: GasMixWizardProps = {
    open: true,
    editing: null,
    planMaxDepthM: 60,
    waterType: "salt",
    altitudeM: 0,
    rebreather: false,
    hasBackGas: true,
    usedColors: ["#4a9eca"],
    bottomGasO2: 21,
    onSave,
    onClose,
    ...props,
  };
  const view = render(<GasMixWizard {...all} />);
  return { ...view, onSave, onClose, props: all };
}

const button = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

beforeEach(() => {
  vi.useFakeTimers();
  callEngine.mockReset();
  callEngine.mockImplementation((command: string, args: unknown) => capturedEngineCall(command, args));
});

afterEach(() => vi.useRealTimers());

describe("gas mix wizard", () => {
  it("walks the steps of a new open-circuit stage with its step count and footer buttons", () => {
    renderWizard();
    expect(screen.getByText("New gas · Step 1 of 5")).toBeTruthy();
    expect(button("Cancel")).toBeTruthy();
    expect(button("Add gas")).toBeTruthy();
    fireEvent.click(button("Cylinder & Role →"));
    expect(screen.getByText("New gas · Step 2 of 5")).toBeTruthy();
    expect(button("← Gas Mix")).toBeTruthy();
    expect(button("Next →")).toBeTruthy();
    fireEvent.click(button("Next →"));
    expect(screen.getByRole("heading", { name: "OC Gas Limits" })).toBeTruthy();
    fireEvent.click(button("Next →"));
    fireEvent.click(button("Next →"));
    expect(screen.getByText("New gas · Step 5 of 5")).toBeTruthy();
    expect(button("← Name & Colour")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Next →" })).toBeNull();
  });

  it.each([
    { o2: "80", role: "Deco Gas", limit: "1.6" },
    { o2: "18", role: "Travel Gas", limit: "1.5" },
  ])("makes a new stage at $o2 % a $role at $limit on leaving the composition", ({ o2, role, limit }) => {
    const { onSave } = renderWizard();
    type("Oxygen", o2);
    fireEvent.click(button("Cylinder & Role →"));
    expect(screen.getByRole("radio", { name: role }).getAttribute("aria-checked")).toBe("true");
    fireEvent.click(button("Next →"));
    expect((screen.getByLabelText("ppO₂ Limit") as HTMLInputElement).value).toBe(limit);
    fireEvent.click(button("← Cylinder & Role"));
    fireEvent.click(button("← Gas Mix"));
    fireEvent.click(button("Add gas"));
    expect(onSave.mock.calls[0][0]).toMatchObject({ useType: role, limitsOc: { maxPpO2Bar: Number(limit) }, o2: Number(o2), name: `EAN${o2}` });
  });

  it("blocks moving on and finishing while oxygen and helium exceed 100 %", () => {
    renderWizard();
    type("Oxygen", "60");
    type("Helium", "50");
    expect(screen.getByText("O₂ and He together exceed 100 %. Lower one of them.")).toBeTruthy();
    expect(screen.getByLabelText("Helium").getAttribute("aria-invalid")).toBe("true");
    expect(button("Cylinder & Role →").disabled).toBe(true);
    expect(button("Add gas").disabled).toBe(true);
  });

  it("raises a side mount's quantity to two and keeps a third cylinder", () => {
    renderWizard({ hasBackGas: false });
    fireEvent.click(button("Cylinder & Role →"));
    expect((screen.getByLabelText("Quantity") as HTMLInputElement).value).toBe("1");
    fireEvent.click(screen.getByRole("radio", { name: "Sidemount" }));
    expect((screen.getByLabelText("Quantity") as HTMLInputElement).value).toBe("2");
    type("Quantity", "3");
    fireEvent.click(screen.getByRole("radio", { name: "Stage Tank" }));
    fireEvent.click(screen.getByRole("radio", { name: "Sidemount" }));
    expect((screen.getByLabelText("Quantity") as HTMLInputElement).value).toBe("3");
    expect(screen.getByText(/^Saved as 11\.1 L × 3 @ 200 bar · Back Gas$/)).toBeTruthy();
  });

  it("reads an emptied size as 0 after one second", async () => {
    const { onSave } = renderWizard();
    fireEvent.click(button("Cylinder & Role →"));
    type("Cylinder Size", "");
    await act(() => vi.advanceTimersByTimeAsync(999));
    expect((screen.getByLabelText("Cylinder Size") as HTMLInputElement).value).toBe("");
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect((screen.getByLabelText("Cylinder Size") as HTMLInputElement).value).toBe("0");
    fireEvent.click(button("← Gas Mix"));
    fireEvent.click(button("Add gas"));
    expect(onSave.mock.calls[0][0].cylinders).toEqual({ count: 1, mount: "sling", workingPressureBar: 200 });
  });

  it("asks before discarding, never closes on the backdrop, and returns to the first step 300 ms after closing", async () => {
    const { onClose, rerender, props } = renderWizard();
    fireEvent.click(button("Cylinder & Role →"));
    fireEvent.mouseDown(document.querySelector(".modal-backdrop")!);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(button("Close"));
    expect(screen.getByText("Discard this gas?")).toBeTruthy();
    fireEvent.click(button("Discard"));
    expect(onClose).toHaveBeenCalledTimes(1);
    rerender(<GasMixWizard {...props} open={false} />);
    await act(() => vi.advanceTimersByTimeAsync(RESET_AFTER_CLOSE_MS));
    rerender(<GasMixWizard {...props} open />);
    expect(screen.getByText("New gas · Step 1 of 5")).toBeTruthy();
  });

  it("sets the mix the engine's best-mix calculation gives for 60 m at 1.4", async () => {
    renderWizard({ hasBackGas: false });
    fireEvent.click(screen.getByRole("radio", { name: "Calculator" }));
    expect((screen.getByLabelText("Target Depth") as HTMLInputElement).value).toBe("60");
    expect((screen.getByLabelText("Max ppO₂") as HTMLInputElement).value).toBe("1.4");
    fireEvent.click(button("Calculate best mix"));
    await act(() => vi.advanceTimersByTimeAsync(0));
    const best = await capturedEngineCall<OptimalMixResult>("compute_optimal_mix", {
      input: { targetDepthM: 60, maxPpo2: 1.4, maxEadM: 30, maxDensityGl: 5.2, waterType: "salt", altitudeM: 0 },
    });
    expect((screen.getByLabelText("Oxygen") as HTMLInputElement).value).toBe(String(Math.round(best.o2Percent)));
    expect((screen.getByLabelText("Helium") as HTMLInputElement).value).toBe(String(Math.round(best.hePercent)));
  });

  it("keeps the mix when the best-mix calculation fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    callEngine.mockRejectedValue(new Error("Target depth must be positive."));
    renderWizard();
    fireEvent.click(screen.getByRole("radio", { name: "Calculator" }));
    fireEvent.click(button("Calculate best mix"));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(warn).toHaveBeenCalled();
    expect((screen.getByLabelText("Oxygen") as HTMLInputElement).value).toBe("21");
    warn.mockRestore();
  });

  it("edits a gas and saves it under Save", () => {
    const gas: PlanGasMix = { id: 4, name: "Deco 50", o2: 50, he: 0, color: "#64c88c", useType: "Deco Gas", cylinders: { sizeL: 7, count: 1, workingPressureBar: 200, mount: "sling" }, limitsOc: { maxPpO2Bar: 1.6, switchDepthM: 21 } };
    const { onSave } = renderWizard({ editing: gas });
    expect(screen.getByText("Edit gas · Step 1 of 5")).toBeTruthy();
    fireEvent.click(button("Save"));
    expect(onSave.mock.calls[0][0]).toEqual({ name: "Deco 50", o2: 50, he: 0, color: "#64c88c", cylinders: { sizeL: 7, count: 1, workingPressureBar: 200, mount: "sling" }, useType: "Deco Gas", limitsOc: { maxPpO2Bar: 1.6, switchDepthM: 21 }, switchDepth: 21 });
  });
});

describe("gas mix wizard, refused texts", () => {
  const trimixGas: PlanGasMix = {
    id: 1,
    name: "Trimix 18/45",
    o2: 18,
    he: 45,
    color: "#4a9eca",
    useType: "Bottom Gas",
    cylinders: { sizeL: 12, count: 2, workingPressureBar: 232, mount: "back" },
    limitsOc: { maxPpO2Bar: 1.4 },
  };
  const typeInto = (label: string, text: string) => {
    const input = screen.getByLabelText(label);
    fireEvent.focus(input);
    fireEvent.change(input, { target: { value: text } });
    fireEvent.blur(input);
  };

  it("disables moving on and saving while a field holds a text it refuses, and saves the mix it shows", () => {
    const { onSave } = renderWizard({ editing: trimixGas, hasBackGas: false });
    for (const text of ["2x1", "150", "-3"]) {
      typeInto("Oxygen", text);
      expect((screen.getByLabelText("Oxygen") as HTMLInputElement).value).toBe(text);
      expect(button("Save").disabled).toBe(true);
      expect(button("Cylinder & Role →").disabled).toBe(true);
    }
    expect(screen.getByText(/^TMX 18\/45 · /)).toBeTruthy();
    typeInto("Oxygen", "21");
    expect(button("Save").disabled).toBe(false);
    fireEvent.click(button("Save"));
    // The old name only stated the old mix: it follows the new one.
    expect(onSave).toHaveBeenCalledWith(expect.objectContaining({ o2: 21, he: 45, name: "TMX 21/45" }));
  });

  it("keeps a name of the diver's own, and a refused cylinder size holds the tank step", () => {
    const { onSave } = renderWizard({ editing: { ...trimixGas, name: "Deep mix" }, hasBackGas: false });
    typeInto("Oxygen", "21");
    fireEvent.click(button("Cylinder & Role →"));
    typeInto("Cylinder Size", "12,5");
    expect(button("Next →").disabled).toBe(true);
    expect(button("← Gas Mix")).toBeTruthy();
    typeInto("Cylinder Size", "12.5");
    expect(button("Next →").disabled).toBe(false);
    while (screen.queryByRole("button", { name: "Next →" })) fireEvent.click(button("Next →"));
    fireEvent.click(button("Save"));
    expect(onSave).toHaveBeenCalledWith(expect.objectContaining({ o2: 21, name: "Deep mix", cylinders: expect.objectContaining({ sizeL: 12.5 }) }));
  });
});
