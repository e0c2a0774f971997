// A stored plan whose algorithm word this planner does not know, against the real engine: the
// engine refuses the word itself, the page says so with the choice of a known model, and nothing
// of the stored plan changes until the diver chooses.
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { TRIMIX_REFERENCE } from "../results/testdata/plans";
import { DeferringBridge, installBridge } from "../test/deferring-bridge";
import { engineServers } from "../test/engine-servers";
import { DecoSection } from "./inputs/deco-section";
import { PlanInputsProvider } from "./inputs";
import type { PlanRecord } from "./plan-model";
import { usePlanStore } from "./plan-store";
import { CHOOSE_ALGORITHM_LABEL, UnknownAlgorithmNotice } from "./unknown-algorithm";

vi.setConfig({ testTimeout: 60_000 });

const engines = engineServers();
let uninstall: () => void;

const stored = (algorithm: unknown): PlanRecord => ({
  ...TRIMIX_REFERENCE,
  id: `stored-${String(algorithm)}`,
  config: { ...TRIMIX_REFERENCE.config, algorithm: algorithm as string },
  summary: { maxDepthM: 60 } as PlanRecord["summary"],
});

beforeEach(() => {
  const bridge = new DeferringBridge(engines.url);
  bridge.passThrough = true;
  uninstall = installBridge(bridge);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  localStorage.clear();
});

afterEach(() => {
  uninstall();
  vi.restoreAllMocks();
  usePlanStore.setState(usePlanStore.getInitialState(), true);
});

describe("a stored plan with an unknown algorithm", () => {
  it("shows the engine's refusal of the word with a choice, and keeps the word until the diver chooses", async () => {
    const plan = stored("bubbles");
    usePlanStore.getState().hydrateLocalPlans([plan]);
    usePlanStore.getState().setActivePlan(plan.id);
    await act(() => usePlanStore.getState().runPlan());

    const refusal = usePlanStore.getState().planError;
    expect(refusal).toMatch(/bubbles/);
    expect(refusal).not.toMatch(/missing field/);
    expect(usePlanStore.getState().config.algorithm).toBe("bubbles");
    expect(usePlanStore.getState().plans[0]).toEqual(plan);

    render(
      <PlanInputsProvider value={{ readOnly: false, readOnlyNotice: "", computedMaxDepthM: null, gfSolverOutput: null }}>
        <UnknownAlgorithmNotice canChoose />
        <DecoSection />
      </PlanInputsProvider>,
    );
    const notice = screen.getByRole("alert");
    expect(notice.textContent).toContain("This plan's algorithm “bubbles” is not one this planner knows");
    expect(notice.textContent).toContain(`Planner error: ${refusal}`);
    // The Deco section names the stored word instead of showing the first model as chosen.
    expect(screen.getByText("Unknown Algorithm")).toBeTruthy();
    expect(screen.getByText("bubbles")).toBeTruthy();

    fireEvent.click(within(notice).getByRole("button", { name: new RegExp(CHOOSE_ALGORITHM_LABEL) }));
    fireEvent.click(screen.getByRole("option", { name: "Bühlmann ZHL-16C" }));
    expect(usePlanStore.getState().config.algorithm).toBe("buhlmann");
    await act(() => usePlanStore.getState().runPlan());
    expect(usePlanStore.getState().planError).toBeNull();
    expect(usePlanStore.getState().plannerSteps.length).toBeGreaterThan(0);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("has the engine refuse a plan without any algorithm word in its own words too", async () => {
    const plan = stored(undefined);
    usePlanStore.getState().hydrateLocalPlans([plan]);
    usePlanStore.getState().setActivePlan(plan.id);
    await act(() => usePlanStore.getState().runPlan());
    expect(usePlanStore.getState().planError).toBe("missing field `algorithm`");
    render(<UnknownAlgorithmNotice canChoose={false} />);
    expect(screen.getByRole("alert").textContent).toContain("This plan's algorithm “none”");
    expect(screen.getByRole("alert").textContent).toContain("Ask the plan's owner to choose an algorithm.");
  });
});
