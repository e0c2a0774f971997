// Signing off needs a schedule that matches the inputs: the real engine plans the open plan through
// a bridge that can hold its calls, and the finalize step and the warnings dialog follow the store.
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createPlanStore } from "../planner/plan-store";
import { DeferringBridge, installBridge } from "../test/deferring-bridge";
import { engineServers } from "../test/engine-servers";
import { FinalizeStep } from "./finalize-step";
import { mountReplanTrigger, scenarioRunDue } from "./plan-triggers";
import { NO_SCHEDULE_TEXT, PLAN_FAILED_TEXT, PLAN_PENDING_TEXT } from "./review-model";
import { HeaderWarnings, reviewWarningsStore } from "./review-warnings";
import { TRIMIX_REFERENCE } from "./testdata/plans";

const ENGINE_TIMEOUT_MS = 120_000;

const engines = engineServers();
let bridge: DeferringBridge;
let uninstall: () => void;

beforeEach(() => {
  localStorage.clear();
  reviewWarningsStore.setState({ warnings: [], planned: [], coverageError: null });
  bridge = new DeferringBridge(engines.url);
  bridge.passThrough = true;
  uninstall = installBridge(bridge);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  uninstall();
  vi.restoreAllMocks();
});

function openPlan(serverRole?: string) {
  const store = createPlanStore();
  store.getState().hydrateLocalPlans([{ ...TRIMIX_REFERENCE, ...(serverRole ? { serverPlanId: "s-1", serverRole } : {}) }]);
  store.getState().setActivePlan(TRIMIX_REFERENCE.id);
  render(
    <>
      <HeaderWarnings step="save" store={store} />
      <FinalizeStep store={store} session={null} />
    </>,
  );
  return store;
}

const finalizeButton = () => screen.getByRole("button", { name: "Finalize plan" });

/** Resolves once the warnings list has not changed for a while (the gas checks answer after the plan). */
async function warningsSettled() {
  let last = "";
  let since = Date.now();
  await waitFor(
    () => {
      const now = JSON.stringify(reviewWarningsStore.getState().warnings);
      if (now !== last) [last, since] = [now, Date.now()];
      expect(Date.now() - since).toBeGreaterThan(800);
    },
    { timeout: 30_000, interval: 100 },
  );
}

/**
 * Resolves once the step has the scenarios' answer (or has none to ask for): each scenario with
 * criticals is one more item to acknowledge, and the scenarios answer after the plan.
 */
async function scenariosPlanned(store: ReturnType<typeof createPlanStore>) {
  await waitFor(
    () => {
      const state = store.getState();
      expect(!state.bailoutLoading && !scenarioRunDue(state)).toBe(true);
    },
    { timeout: 60_000, interval: 100 },
  );
}

/** Ticks every acknowledgement once the engine's warnings and the scenarios have all arrived. */
async function acknowledgeAll(store: ReturnType<typeof createPlanStore>) {
  await screen.findAllByRole("checkbox", { name: /^Acknowledge: / });
  await scenariosPlanned(store);
  await warningsSettled();
  for (const box of screen.getAllByRole("checkbox") as HTMLInputElement[]) if (!box.checked) fireEvent.click(box);
}

/** The plan computes again and, acknowledged, can be finalized. */
async function computesAgain(store: ReturnType<typeof createPlanStore>) {
  bridge.engineUrl = engines.url;
  bridge.passThrough = true;
  await act(() => store.getState().runPlan());
  await acknowledgeAll(store);
  await waitFor(() => expect(finalizeButton().hasAttribute("disabled")).toBe(false));
  expect(screen.queryByText(NO_SCHEDULE_TEXT)).toBeNull();
}

describe("finalizing a plan without a valid schedule", () => {
  it(
    "lists a 400 m level's engine text as Must fix and refuses until the plan computes again",
    async () => {
      const store = openPlan();
      act(() => store.getState().updateLevel(1, { depth: 400 }));
      await act(() => store.getState().runPlan());
      const detail = store.getState().planSummary?.unresolvable?.detail;
      await warningsSettled();
      expect(detail).toBe("Level 1 depth must be more than 0 m and at most 300 m. It is 400.0 m.");

      // The gas-set check also finds nothing breathable at 400 m, and the gas cards' analyses
      // report their gases past the limits they call errors: all critical, the engine's two first.
      fireEvent.click(await screen.findByRole("button", { name: /^\d+ critical warnings(, \d+ advisories)?\. Open the warnings list$/ }));
      const mustFix = within(screen.getByRole("dialog", { name: "Dive Warnings" })).getByRole("region", { name: /^Must fix · \d+$/ });
      const items = within(mustFix).getAllByRole("listitem").map((item) => item.textContent);
      expect(items.slice(0, 2)).toEqual([
        `Critical${detail}`,
        "CriticalNo gas can be breathed at the plan's maximum depth (400 m). Adjust your mixes or the depth.",
      ]);
      for (const item of items.slice(2)) expect(item).toMatch(/^Critical[^:]+: /);
      fireEvent.click(screen.getByRole("button", { name: "Close" }));

      expect(finalizeButton().hasAttribute("disabled")).toBe(true);
      expect(finalizeButton().getAttribute("title")).toBe(NO_SCHEDULE_TEXT);
      expect(screen.getByText(NO_SCHEDULE_TEXT)).toBeTruthy();
      // Acknowledging the engine's text does not make a schedule.
      await acknowledgeAll(store);
      expect(finalizeButton().getAttribute("title")).toBe(NO_SCHEDULE_TEXT);

      act(() => store.getState().updateLevel(1, { depth: 60 }));
      await computesAgain(store);
    },
    ENGINE_TIMEOUT_MS,
  );

  for (const role of ["owner", "diver"]) {
    it(
      `refuses the ${role} while a re-plan is held by the engine`,
      async () => {
        const store = openPlan(role);
        await act(() => store.getState().runPlan());
        const name = role === "owner" ? "Finalize plan" : "Mark as Reviewed";
        if (role === "owner") await acknowledgeAll(store);
        else await scenariosPlanned(store);
        const button = screen.getByRole("button", { name });
        await waitFor(() => expect(button.hasAttribute("disabled")).toBe(false));

        bridge.passThrough = false;
        let run: Promise<void> = Promise.resolve();
        act(() => {
          run = store.getState().runPlan();
        });
        expect(store.getState().planLoading).toBe(true);
        expect(button.hasAttribute("disabled")).toBe(true);
        expect(button.getAttribute("title")).toBe(PLAN_PENDING_TEXT);
        expect(screen.getByText(PLAN_PENDING_TEXT)).toBeTruthy();
        bridge.passThrough = true;
        await act(async () => {
          await bridge.settle();
          await run;
        });
        // The new schedule's scenarios are planned again before signing off is free.
        await scenariosPlanned(store);
        await waitFor(() => expect(button.hasAttribute("disabled")).toBe(false));
      },
      ENGINE_TIMEOUT_MS,
    );
  }

  it(
    "refuses after a failed run, which keeps the old schedule beside the new inputs",
    async () => {
      const store = openPlan();
      await act(() => store.getState().runPlan());
      await acknowledgeAll(store);
      expect(finalizeButton().hasAttribute("disabled")).toBe(false);

      act(() => store.getState().updateLevel(1, { bottomTime: 25 }));
      bridge.engineUrl = engines.deadUrl;
      await act(() => store.getState().runPlan());
      expect(store.getState().planError).not.toBeNull();
      expect(store.getState().plannerSteps.length).toBeGreaterThan(0);
      expect(finalizeButton().hasAttribute("disabled")).toBe(true);
      expect(finalizeButton().getAttribute("title")).toBe(PLAN_FAILED_TEXT);

      await computesAgain(store);
    },
    ENGINE_TIMEOUT_MS,
  );

  it(
    "refuses while an edit waits for its re-plan",
    async () => {
      const store = openPlan();
      await act(() => store.getState().runPlan());
      await acknowledgeAll(store);
      const unmount = mountReplanTrigger(store, 60_000);
      try {
        act(() => store.getState().updateConfig({ gfHigh: 75 }));
        expect(finalizeButton().getAttribute("title")).toBe(PLAN_PENDING_TEXT);
      } finally {
        act(() => unmount());
      }
      expect(finalizeButton().hasAttribute("disabled")).toBe(false);
    },
    ENGINE_TIMEOUT_MS,
  );
});
