// The collector's two lists (the one the review shows and the planned dive's, which the header
// shows off the Review step and the finalize step signs off) hold the same gas-set check answer.
import { render, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import type { PlanResult, PlanWarning } from "../planner/engine-types";
import { createPlanStore } from "../planner/plan-store";
import { capturedAnswer } from "../test/engine-answers";
import { ReviewWarningsCollector, reviewWarningsStore } from "./review-warnings";
import { CCR_80M } from "./testdata/plans";

const NO_BAILOUT: PlanWarning = {
  code: "gasSetNoBailoutAtMaxDepth",
  message: "No open-circuit bailout reaches 110 m. Deliberate on a dual-rebreather dive; otherwise carry a bailout mix that reaches the bottom.",
  severity: "Warning",
  timeMin: null,
} as PlanWarning;

vi.mock("../planner/gas-coverage", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../planner/gas-coverage")>()),
  useGasCoverageCheck: () => ({ coverageError: null, warnings: [NO_BAILOUT], pending: false }),
}));
// The gas cards' analyses are not what this is about; they would call the engine.
vi.mock("../planner/gases/gas-findings", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../planner/gases/gas-findings")>()),
  GasFindingCollectors: () => null,
}));

beforeEach(() => {
  reviewWarningsStore.setState({ warnings: [], planned: [], coverageError: null });
});

describe("the review warnings collector", () => {
  it("puts every gas-set check warning in the shown list and the planned dive's list alike", async () => {
    const ccr = capturedAnswer("plan_dive.ccr_80m_25min").data as PlanResult;
    const store = createPlanStore();
    store.getState().hydrateLocalPlans([CCR_80M]);
    store.getState().setActivePlan(CCR_80M.id);
    store.setState({ planSummary: ccr.summary, planWarnings: ccr.warnings });
    render(<ReviewWarningsCollector store={store} />);
    await waitFor(() => expect(reviewWarningsStore.getState().warnings.length).toBeGreaterThan(0));
    const listed = (list: { severity: string; message: string }[]) => list.filter((warning) => warning.message === NO_BAILOUT.message);
    const { warnings, planned } = reviewWarningsStore.getState();
    expect(listed(warnings).map((warning) => warning.severity)).toEqual(["warning"]);
    expect(listed(planned).map((warning) => warning.severity)).toEqual(["warning"]);
  });
});
