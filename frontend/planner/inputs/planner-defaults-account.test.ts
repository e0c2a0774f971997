import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { AccountUser } from "../../account";
import { defaultPlannerConfig } from "../plan-model";
import { savePlannerDefaults } from "./planner-defaults";
import { plannerDefaultsSessionEffect } from "./planner-defaults-account";

const apiRequest = vi.hoisted(() => vi.fn());
vi.mock("../../shell/api", async (importOriginal) => ({ ...(await importOriginal<object>()), apiRequest }));

function authStore(user: Partial<AccountUser> | null, token: string | null) {
  const applyUser = vi.fn();
  const state = { user: user as AccountUser | null, token, applyUser };
  return { store: { getState: () => state as never }, state, applyUser };
}

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
  apiRequest.mockReset();
  apiRequest.mockResolvedValue({ id: "u1", preferences: {} });
});
afterEach(() => vi.useRealTimers());

describe("plannerDefaultsSessionEffect", () => {
  it("uploads under the signed-in token, applies the returned user, and drops the pending upload at sign-out", async () => {
    const { store, state, applyUser } = authStore({ id: "u1", preferences: {} as never }, "first");
    const effect = plannerDefaultsSessionEffect(store);
    effect.onSignedIn!();
    savePlannerDefaults({ ...defaultPlannerConfig(), workingSacLPerMin: 17 }, 1);
    await vi.advanceTimersByTimeAsync(1500);
    expect(apiRequest).toHaveBeenCalledTimes(1);
    expect(apiRequest.mock.calls[0][1].token).toBe("first");
    expect(applyUser).toHaveBeenCalledWith({ id: "u1", preferences: {} });

    savePlannerDefaults({ ...defaultPlannerConfig(), workingSacLPerMin: 18 }, 2);
    effect.onSignedOut!();
    state.user = { id: "u2", preferences: {} } as never;
    state.token = "second";
    await vi.advanceTimersByTimeAsync(5000);
    expect(apiRequest).toHaveBeenCalledTimes(1);
  });

  it("does nothing without a user or token", async () => {
    const { store } = authStore(null, null);
    plannerDefaultsSessionEffect(store).onSignedIn!();
    savePlannerDefaults(defaultPlannerConfig(), 1);
    await vi.advanceTimersByTimeAsync(5000);
    expect(apiRequest).not.toHaveBeenCalled();
  });
});
