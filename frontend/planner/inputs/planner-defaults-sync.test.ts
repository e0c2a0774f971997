import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { defaultPlannerConfig } from "../plan-model";
import { PLANNER_DEFAULTS_KEY, readPlannerDefaults, savePlannerDefaults } from "./planner-defaults";
import { plannerDefaultsSync, PREFERENCES_PATH, UPLOAD_FAILED_MESSAGE } from "./planner-defaults-sync";

const apiRequest = vi.hoisted(() => vi.fn());
vi.mock("../../shell/api", () => ({ apiRequest }));

const user = (plannerDefaults?: unknown) => ({ id: "u1", email: "a@example.com", preferences: plannerDefaults === undefined ? {} : { plannerDefaults } });
const saveSac = (workingSacLPerMin: number, at: number) => savePlannerDefaults({ ...defaultPlannerConfig(), workingSacLPerMin }, at);

beforeEach(() => {
  localStorage.clear();
  apiRequest.mockReset();
  apiRequest.mockImplementation((_path: string, options: { body: { plannerDefaults: unknown } }) =>
    Promise.resolve({ ...user(options.body.plannerDefaults), firstName: "Returned" }),
  );
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("plannerDefaultsSync", () => {
  it("replaces the local defaults by a newer account object and uploads nothing", async () => {
    saveSac(14, 1000);
    const account = { oc: { workingSacLPerMin: 19 }, updatedAt: 5000 };
    const stop = plannerDefaultsSync({ user: user(account), token: "t1" });
    expect(readPlannerDefaults()).toEqual(account);
    await vi.advanceTimersByTimeAsync(5000);
    expect(apiRequest).not.toHaveBeenCalled();
    stop();
  });

  it("uploads newer local defaults at sign-in, and applies the returned user", async () => {
    saveSac(14, 9000);
    const onUser = vi.fn();
    const stop = plannerDefaultsSync({ user: user({ oc: {}, updatedAt: 5000 }), token: "t1", onUser });
    await vi.advanceTimersByTimeAsync(1500);
    expect(apiRequest).toHaveBeenCalledWith(PREFERENCES_PATH, { method: "PATCH", token: "t1", body: { plannerDefaults: readPlannerDefaults() } });
    expect(onUser).toHaveBeenCalledWith(expect.objectContaining({ firstName: "Returned" }));
    stop();
  });

  it("sends one PATCH 1500 ms after the last of two changes 1000 ms apart", async () => {
    const stop = plannerDefaultsSync({ user: user(), token: "t1" });
    saveSac(16, 1);
    await vi.advanceTimersByTimeAsync(1000);
    saveSac(17, 2);
    await vi.advanceTimersByTimeAsync(1499);
    expect(apiRequest).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(apiRequest).toHaveBeenCalledTimes(1);
    expect(apiRequest.mock.calls[0][1].body.plannerDefaults.oc.workingSacLPerMin).toBe(17);
    stop();
  });

  it("keeps the local defaults after a failed upload and retries when the browser is online again", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    apiRequest.mockRejectedValueOnce(new Error("offline"));
    const stop = plannerDefaultsSync({ user: user(), token: "t1" });
    saveSac(16, 1);
    await vi.advanceTimersByTimeAsync(1500);
    expect(warn).toHaveBeenCalledWith(UPLOAD_FAILED_MESSAGE);
    expect(readPlannerDefaults()!.oc!.workingSacLPerMin).toBe(16);
    await vi.advanceTimersByTimeAsync(60000);
    expect(apiRequest).toHaveBeenCalledTimes(1);
    window.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(0);
    expect(apiRequest).toHaveBeenCalledTimes(2);
    stop();
  });

  it("sends nothing once signed out before the timer, not even under the next user's sync", async () => {
    const stop = plannerDefaultsSync({ user: user(), token: "first" });
    saveSac(16, 1);
    await vi.advanceTimersByTimeAsync(500);
    stop();
    await vi.advanceTimersByTimeAsync(5000);
    expect(apiRequest).not.toHaveBeenCalled();
    const next = plannerDefaultsSync({ user: { ...user({ oc: {}, updatedAt: 10 }), id: "u2" }, token: "second" });
    await vi.advanceTimersByTimeAsync(5000);
    expect(apiRequest.mock.calls.every((call) => call[1].token === "second")).toBe(true);
    next();
  });

  it("ignores an account object without a numeric updatedAt", () => {
    localStorage.setItem(PLANNER_DEFAULTS_KEY, JSON.stringify({ oc: { gfLow: 30 }, updatedAt: 10 }));
    const stop = plannerDefaultsSync({ user: user({ oc: { gfLow: 50 }, updatedAt: "later" }), token: "t1" });
    expect(readPlannerDefaults()!.oc).toEqual({ gfLow: 30 });
    stop();
  });
});
