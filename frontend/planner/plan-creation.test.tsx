import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { IDBFactory } from "fake-indexeddb";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createStore } from "zustand/vanilla";

import { connectivityStore, type ConnectivityState } from "../shell/connectivity";
import { createModel } from "../test/fake-service/model.mjs";
import { fakeServiceHandlers } from "../test/fake-service/msw-handlers";
import { avatarColour, AVATAR_COLOURS, InviteTeamDialog } from "./invite-team-dialog";
import { NewPlanDialog } from "./new-plan-dialog";
import * as planDb from "./plan-database";
import { defaultPlanDetails, intervalMinutes, snapToHalfHour, type NewPlanDetails } from "./plan-details";
import { openNewPlan, PlanDialogs, saveEditedDetails } from "./plan-creation";
import { startPlanSync, type AuthSnapshot, type PlanSyncHandle } from "./plan-session";
import { usePlanStore } from "./plan-store";
import { lookupUser } from "./user-lookup";

const model = createModel();
const server = setupServer(...fakeServiceHandlers(model));
const sent: Array<{ method: string; path: string; body: Promise<unknown> }> = [];

beforeAll(() => {
  server.listen({ onUnhandledRequest: "error" });
  server.events.on("request:start", ({ request }) => {
    const body = request.clone().text().then((text) => (text ? (JSON.parse(text) as unknown) : undefined));
    sent.push({ method: request.method, path: new URL(request.url).pathname, body });
  });
});
afterAll(() => server.close());
afterEach(() => {
  server.resetHandlers();
  vi.useRealTimers();
});

const details = (fields: Partial<NewPlanDetails> = {}): NewPlanDetails => ({ ...defaultPlanDetails(), name: "Wreck", ...fields });
const confirm = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;

describe("the details dialog", () => {
  it("snaps stored times, stores the hand-set interval clamped, and keeps confirm off without one", () => {
    expect([snapToHalfHour("08:10"), snapToHalfHour("08:15"), snapToHalfHour("23:50"), snapToHalfHour("25:00"), snapToHalfHour("later")]).toEqual([
      "08:00", "08:30", "23:30", "", "",
    ]);
    expect([intervalMinutes(48, 59), intervalMinutes(1, 30), intervalMinutes(0, 0)]).toEqual([2880, 90, 0]);
    const onNext = vi.fn();
    const view = render(<NewPlanDialog open mode="edit" initial={details({ time: "08:00" })} onNext={onNext} onClose={() => {}} />);
    expect(screen.getByRole("button", { name: /Entry Time/ }).textContent).toContain("8:00 AM");
    view.rerender(<NewPlanDialog open mode="edit" initial={details({ time: "23:30" })} onNext={onNext} onClose={() => {}} />);
    expect(screen.getByRole("button", { name: /Entry Time/ }).textContent).toContain("11:30 PM");
    view.rerender(<NewPlanDialog open mode="edit" initial={details({ time: "" })} onNext={onNext} onClose={() => {}} />);
    expect(screen.getByRole("button", { name: /Entry Time/ }).textContent).toContain("Not set");
    fireEvent.click(screen.getByLabelText("Set the surface interval by hand"));
    expect(confirm("Save").disabled).toBe(true);
    expect(screen.getByText("Enter the interval")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Hours since last dive"), { target: { value: "48" } });
    fireEvent.change(screen.getByLabelText("Minutes"), { target: { value: "59" } });
    expect(confirm("Save").disabled).toBe(false);
    fireEvent.click(confirm("Save"));
    expect(onNext).toHaveBeenLastCalledWith(expect.objectContaining({ surfaceIntervalOverrideMin: 2880 }));
  });

  it("opens an edit from the stored meta, and keeps confirm off for a blank name", () => {
    usePlanStore.setState({ plans: [], activePlanId: null, planMeta: null });
    usePlanStore.getState().createPlan({ name: "Old", date: "2026-05-01", time: "23:50", location: "Gozo", invitees: [] });
    const onNext = vi.fn();
    const state = usePlanStore.getState();
    render(<NewPlanDialog open mode="edit" initial={{ ...details(), ...{ name: "Old", time: snapToHalfHour(state.planMeta!.time) } }} onNext={onNext} onClose={() => {}} />);
    const name = screen.getByLabelText("Dive Name");
    fireEvent.change(name, { target: { value: "   " } });
    expect(confirm("Save").disabled).toBe(true);
    fireEvent.change(name, { target: { value: "New name" } });
    fireEvent.click(screen.getByRole("radio", { name: "Rebreather (CCR)" }));
    fireEvent.submit(name.closest("form")!);
    expect(onNext).toHaveBeenCalledWith(expect.objectContaining({ name: "New name", ccrMode: true, time: "23:30" }));
    saveEditedDetails(onNext.mock.calls[0]![0] as NewPlanDetails);
    const after = usePlanStore.getState();
    expect(after.planMeta).toMatchObject({ name: "New name", location: "", date: expect.any(String) });
    expect(after.config.ccrMode).toBe(true);
    expect(after.gasMixes.some((mix) => mix.useType === "CCR Oxygen")).toBe(true);
  });

  it("asks before discarding a changed new plan and closes an unchanged one at once", () => {
    const onClose = vi.fn();
    render(<NewPlanDialog open mode="create" onNext={() => {}} onClose={onClose} />);
    expect(screen.getByRole("dialog", { name: "New Dive Plan" })).toBeTruthy();
    expect(confirm("Next →").disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.change(screen.getByLabelText("Dive Name"), { target: { value: "Reef" } });
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.getByText("Discard this plan?")).toBeTruthy();
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe("the invitation dialog", () => {
  it("looks an address up 300 ms after typing stops, offers an invite for nobody, and names a found user", async () => {
    vi.useFakeTimers();
    const { user, token } = model.seedSession({ email: "owner@x.io" });
    model.addUser({ id: "u-ben", email: "ben@x.io", firstName: "Ben", lastName: "Reef " });
    void user;
    const searches: string[] = [];
    const search = (email: string) => {
      searches.push(email);
      return lookupUser(email, token);
    };
    render(<InviteTeamDialog open askRoles searchUser={search} onBack={() => {}} onConfirm={() => {}} onClose={() => {}} />);
    const input = screen.getByRole("textbox", { name: "Add team members" });
    fireEvent.change(input, { target: { value: "ann" } });
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(searches).toEqual([]);
    expect(screen.queryByRole("listbox")).toBeNull();
    for (const text of ["ann@", "ann@x", "ann@x.io"]) {
      fireEvent.change(input, { target: { value: text } });
      await act(() => vi.advanceTimersByTimeAsync(200));
    }
    expect(searches).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(100));
    vi.useRealTimers();
    await screen.findByText("Invite ann@x.io", {}, { timeout: 5000 });
    expect(searches).toEqual(["ann@x.io"]);
    expect(screen.getByText("to your dive plan")).toBeTruthy();
    fireEvent.click(screen.getByText("Invite ann@x.io"));
    fireEvent.change(input, { target: { value: "ben@x.io" } });
    const found = await screen.findByRole("option", { name: /Ben Reef/ }, { timeout: 5000 });
    expect(within(found).getByText("Ben Reef")).toBeTruthy();
    fireEvent.click(found);
    const team = screen.getByRole("region", { name: "Team" });
    expect(within(team).getByRole("button", { name: "Remove ann@x.io" })).toBeTruthy();
    expect(within(team).getByRole("button", { name: "Remove Ben Reef" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Next →" })).toBeTruthy();
  });

  it("shows no result for a failed lookup, and gives one user id always the same of the five colours", async () => {
    server.use(http.post("*/api/users/lookup", () => HttpResponse.json({ error: { code: "internal", message: "down" } }, { status: 500 })));
    expect(await lookupUser("x@y.z", "t")).toBeNull();
    const colours = ["u-1", "u-2", "u-3", "pending:a@b.c", "u-1"].map(avatarColour);
    expect(colours[0]).toBe(colours[4]);
    for (const colour of colours) expect(AVATAR_COLOURS).toContain(colour);
    expect(new Set(["a", "b", "c", "d", "e", "f", "g", "h"].map(avatarColour)).size).toBeGreaterThan(1);
  });
});

describe("creating a plan against the fake service", () => {
  let handle: PlanSyncHandle;
  const connectivity = connectivityStore;

  beforeEach(() => {
    planDb.closePlanDatabase();
    globalThis.indexedDB = new IDBFactory();
    localStorage.clear();
    planDb.pendingPlanIds.clear();
    model.plans.clear();
    sent.length = 0;
    usePlanStore.setState({ plans: [], activePlanId: null, planMeta: null, deletedServerPlanIds: [] });
    vi.spyOn(console, "error").mockImplementation(() => undefined);
  });
  afterEach(() => {
    handle?.stop();
    connectivity.setState({ online: true, reason: null });
    vi.restoreAllMocks();
  });

  async function signedIn() {
    const { user, token } = model.seedSession({ email: `me${Math.random()}@x.io`, firstName: "Me" });
    const auth = createStore<AuthSnapshot>(() => ({ status: "signedIn", token, user }));
    handle = startPlanSync({ auth, connectivity: connectivity as unknown as { getState(): ConnectivityState; subscribe: typeof connectivity.subscribe } });
    await handle.idle();
    return { user, token };
  }

  function fillDetails(name: string) {
    act(() => openNewPlan());
    fireEvent.change(screen.getByLabelText("Dive Name"), { target: { value: name } });
    fireEvent.click(confirm("Next →"));
  }

  it("creates a plan at once offline, without the invitation step, and sends it when the connection returns", async () => {
    await signedIn();
    server.use(http.all("*/api/plans*", () => HttpResponse.error()));
    act(() => connectivity.setState({ online: false, reason: "device" }));
    const navigate = vi.fn();
    render(<PlanDialogs navigate={navigate} />);
    fillDetails("Offline reef");
    expect(screen.queryByRole("dialog")).toBeNull();
    const plan = usePlanStore.getState().plans[0]!;
    expect(navigate).toHaveBeenCalledWith(`/plans/${plan.id}`);
    await handle.idle();
    expect(planDb.pendingPlanIds.has(plan.id)).toBe(true);
    server.resetHandlers();
    act(() => connectivity.setState({ online: true, reason: null }));
    await handle.idle();
    expect([...model.plans.values()].map((entry) => entry.name)).toEqual(["Offline reef"]);
    expect(planDb.pendingPlanIds.has(plan.id)).toBe(false);
  });

  it("sends one creation carrying both invitees with their roles while the edit upload runs beside it", async () => {
    await signedIn();
    model.addUser({ id: "u-ann", email: "ann@x.io", firstName: "Ann", lastName: "Lee" });
    const navigate = vi.fn();
    render(<PlanDialogs navigate={navigate} />);
    fillDetails("Team wreck");
    expect(screen.getByRole("dialog", { name: "Invite your team" })).toBeTruthy();
    const input = screen.getByRole("textbox", { name: "Add team members" });
    fireEvent.change(input, { target: { value: "ann@x.io" } });
    fireEvent.click(await screen.findByRole("option", { name: /Ann Lee/ }, { timeout: 5000 }));
    fireEvent.change(input, { target: { value: "cy@x.io" } });
    fireEvent.click(await screen.findByText("Invite cy@x.io", {}, { timeout: 5000 }));
    fireEvent.click(screen.getByRole("button", { name: "Next →" }));
    expect(screen.getByRole("dialog", { name: "Assign Roles" })).toBeTruthy();
    fireEvent.click(within(screen.getByRole("radiogroup", { name: "Role of cy@x.io" })).getByRole("radio", { name: /Observer/ }));
    fireEvent.click(screen.getByRole("button", { name: "Create plan →" }));
    await waitFor(() => expect(model.plans.size).toBe(1), { timeout: 5000 });
    await handle.idle();
    const posts = sent.filter((entry) => entry.method === "POST" && entry.path === "/api/plans");
    expect(posts).toHaveLength(1);
    expect(((await posts[0]!.body) as { invites: unknown }).invites).toEqual([
      { email: "ann@x.io", role: "diver" },
      { email: "cy@x.io", role: "observer" },
    ]);
    const plan = usePlanStore.getState().plans[0]!;
    expect(plan.meta.invitees.map((invitee) => [invitee.id, invitee.role])).toEqual([
      ["u-ann", "diver"],
      ["pending:cy@x.io", "observer"],
    ]);
    expect(plan.serverPlanId).toBe([...model.plans.keys()][0]);
    expect(sent.some((entry) => entry.path.includes("ann@x.io") || entry.path.includes("cy@x.io"))).toBe(false);
  });
});
