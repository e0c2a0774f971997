import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { connectivityStore } from "../shell/connectivity";
import { capturedAnswer } from "../test/engine-answers";
import type { PlanResult } from "./engine-types";
import { FullWindowDialog, FULLSCREEN_EVENT } from "./full-window-dialog";
import { ordinalDate, planHeaderMeta } from "./plan-format";
import type { PanelCourse, PlanListEntry } from "./plan-list";
import { defaultPlannerConfig, type PlanRecord } from "./plan-model";
import { usePlanStore } from "./plan-store";
import { PlannerPage, COMPLETED_OWNER_NOTICE, FINALIZED_BADGE_TITLE, FINALIZED_OWNER_NOTICE } from "./planner-page";
import { registerHeaderAction, registerStepBlockReason } from "./planner-slots";
import { PlansPanel } from "./plans-panel";

const summary = (capturedAnswer("plan_dive.trimix_60m_20min").data as PlanResult).summary;

const record = (id: string, fields: Partial<PlanRecord> = {}): PlanRecord => ({
  id,
  meta: { name: id, date: "", time: "", location: "", invitees: [] },
  levels: [{ id: 1, depth: 40, bottomTime: 20, label: "" }],
  gasMixes: [{ id: 1, name: "Air", o2: 21, he: 0, color: "#4a9eca", useType: "Bottom Gas", cylinders: { count: 1, mount: "back" } }],
  config: defaultPlannerConfig(),
  variations: [],
  ...fields,
});

function openPlans(plans: PlanRecord[], open: string) {
  usePlanStore.setState({ plans, activePlanId: null, planMeta: null, planFromAI: false });
  act(() => usePlanStore.getState().setActivePlan(open));
}

afterEach(() => {
  usePlanStore.setState({ plans: [], activePlanId: null, planMeta: null, planFromAI: false, levels: [], gasMixes: [] });
});

const currentStep = () => screen.getByRole("navigation", { name: "Planner steps" }).querySelector("[aria-current='step']")?.textContent;

describe("the planner page frame", () => {
  it("opens a computed plan on Review, an uncomputed one on Plan, and chooses again for another plan", () => {
    openPlans([record("computed", { summary }), record("fresh"), record("empty", { levels: [], summary })], "computed");
    render(<PlannerPage />);
    expect(currentStep()).toBe("Review");
    fireEvent.click(screen.getByRole("button", { name: "Finalize" }));
    expect(currentStep()).toBe("Finalize");
    act(() => usePlanStore.getState().setActivePlan("fresh"));
    expect(currentStep()).toBe("Plan");
    act(() => usePlanStore.getState().setActivePlan("empty"));
    expect(currentStep()).toBe("Plan");
    act(() => usePlanStore.getState().setActivePlan("computed"));
    expect(currentStep()).toBe("Review");
  });

  it("stays on Plan when a newly opened plan's first computation stores its summary", () => {
    openPlans([record("fresh")], "fresh");
    render(<PlannerPage />);
    expect(currentStep()).toBe("Plan");
    act(() => usePlanStore.setState((state) => ({ plans: state.plans.map((plan) => ({ ...plan, summary })) })));
    expect(currentStep()).toBe("Plan");
  });

  it("blocks the later steps with the reason a provider gives", () => {
    openPlans([record("fresh")], "fresh");
    const off = registerStepBlockReason(() => "Open circuit mode requires a Bottom Gas to be configured.");
    try {
      render(<PlannerPage />);
      const review = screen.getByRole("button", { name: "Review" });
      expect((review as HTMLButtonElement).disabled).toBe(true);
      expect(review.title).toBe("Open circuit mode requires a Bottom Gas to be configured.");
    } finally {
      act(off);
    }
    expect((screen.getByRole("button", { name: "Review" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("shows no plan actions until another part mounts one, with its titles online and offline", async () => {
    openPlans([record("p", { meta: { name: "Deep wreck", date: "2026-03-01", time: "07:30", location: "Gozo", invitees: [] } })], "p");
    render(<PlannerPage />);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Deep wreck");
    expect(screen.getByText("1st March 2026 · 07:30 · Gozo")).toBeTruthy();
    for (const name of ["Share", "Operation", "Assistant"]) expect(screen.queryByRole("button", { name })).toBeNull();
    const onClick = vi.fn();
    const off = [registerHeaderAction({ id: "share", onClick }), registerHeaderAction({ id: "operation", onClick })];
    try {
      const share = await screen.findByRole("button", { name: "Share" }, { timeout: 5000 });
      expect(share.title).toBe("Invite your dive team and manage access");
      // The operation belongs to linked plans only.
      expect(screen.queryByRole("button", { name: "Operation" })).toBeNull();
      fireEvent.click(share);
      expect(onClick).toHaveBeenCalledWith(expect.objectContaining({ id: "p" }));
      act(() => connectivityStore.setState({ online: false, reason: "device" }));
      expect((share as HTMLButtonElement).disabled).toBe(true);
      expect(share.title).toBe("Sharing needs an internet connection");
      act(() => connectivityStore.setState({ online: true, reason: null }));
    } finally {
      act(() => off.forEach((remove) => remove()));
    }
    expect(screen.queryByRole("button", { name: "Share" })).toBeNull();
  });

  it("badges a finalized plan and tells its owner on the Plan step; a completed one likewise", () => {
    const past = new Date(Date.now() - 3 * 3_600_000 * 24);
    const date = `${past.getFullYear()}-${String(past.getMonth() + 1).padStart(2, "0")}-${String(past.getDate()).padStart(2, "0")}`;
    openPlans([record("signed", { status: "finalized" }), record("dived", { status: "finalized", meta: { name: "dived", date, time: "10:00", location: "", invitees: [] } }), record("theirs", { status: "finalized", serverRole: "diver" })], "signed");
    render(<PlannerPage />);
    expect(screen.getByText("Finalized").title).toBe(FINALIZED_BADGE_TITLE);
    expect(screen.getByRole("note").textContent).toBe(FINALIZED_OWNER_NOTICE);
    act(() => usePlanStore.getState().setActivePlan("dived"));
    expect(screen.getByText("Completed")).toBeTruthy();
    expect(screen.getByRole("note").textContent).toBe(COMPLETED_OWNER_NOTICE);
    act(() => usePlanStore.getState().setActivePlan("theirs"));
    expect(screen.getByText("Finalized")).toBeTruthy();
    expect(screen.queryByRole("note")).toBeNull();
  });

  it("summarises an assistant draft, naming the frontier model without a variant, until Review plan", () => {
    act(() => {
      usePlanStore.getState().loadFromAI({
        meta: { name: "Suggested dive", date: "2026-04-02", time: "08:00", location: "Dahab" },
        levels: [{ depth: 45, bottomTime: 25, label: "Wall" }],
        gasMixes: [{ o2: 21, he: 35, useType: "bottom" }, { o2: 50, he: 0, useType: "deco", switchDepth: 21 }],
        gfLow: 30,
        gfHigh: 75,
      });
      usePlanStore.getState().updateConfig({ algorithm: "hybrid-frontier", thalmannVariant: "" });
    });
    render(<PlannerPage />);
    const draft = screen.getByRole("region", { name: "Assistant draft" });
    expect(within(draft).getByText("2026-04-02 · 08:00 · Dahab")).toBeTruthy();
    expect(within(draft).getByText("45 m · 25 min")).toBeTruthy();
    expect(within(draft).getByText("Deco Gas · 21 m")).toBeTruthy();
    expect(within(draft).getByText("GF 30/75")).toBeTruthy();
    expect(within(draft).getByText("Benthorix Frontier (VVal-79)")).toBeTruthy();
    fireEvent.click(within(draft).getByRole("button", { name: "Review plan" }));
    expect(usePlanStore.getState().planFromAI).toBe(false);
    expect(currentStep()).toBe("Review");
  });

  it("offers a new plan when none is open", () => {
    const onNewPlan = vi.fn();
    render(<PlannerPage onNewPlan={onNewPlan} />);
    expect(screen.getByText("No dive plan open")).toBeTruthy();
    expect(screen.getByText("Create a new plan to start planning your dive.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "New plan" }));
    expect(onNewPlan).toHaveBeenCalled();
  });

  it("announces a full-window view when it opens and when Escape closes it", () => {
    const seen: unknown[] = [];
    const listener = (event: Event) => seen.push((event as CustomEvent).detail);
    window.addEventListener(FULLSCREEN_EVENT, listener);
    const onClose = vi.fn();
    const view = render(
      <FullWindowDialog open title="Dive Schedule" onClose={onClose}>
        body
      </FullWindowDialog>,
    );
    expect(screen.getByRole("dialog", { name: "Dive Schedule" })).toBeTruthy();
    expect(seen).toEqual([{ open: true }]);
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(onClose).toHaveBeenCalled();
    view.rerender(<FullWindowDialog open={false} title="Dive Schedule" onClose={onClose} />);
    expect(seen).toEqual([{ open: true }, { open: false }]);
    window.removeEventListener(FULLSCREEN_EVENT, listener);
  });

  it("writes ordinal dates", () => {
    const cases: Array<[string, string]> = [
      ["2026-03-01", "1st March 2026"],
      ["2026-03-02", "2nd March 2026"],
      ["2026-03-03", "3rd March 2026"],
      ["2026-03-11", "11th March 2026"],
      ["2026-03-12", "12th March 2026"],
      ["2026-03-13", "13th March 2026"],
      ["2026-03-21", "21st March 2026"],
      ["2026-03-22", "22nd March 2026"],
      ["2026-12-31", "31st December 2026"],
      ["31/12/2026", ""],
    ];
    for (const [date, want] of cases) expect(ordinalDate(date)).toBe(want);
    expect(planHeaderMeta({ date: "", time: "09:00", location: " Blue Hole " })).toBe("09:00 · Blue Hole");
  });
});

describe("the plans panel", () => {
  const props = {
    courses: [] as PanelCourse[],
    openEntryId: null,
    onNewPlan: vi.fn(),
    onOpenPlan: vi.fn(),
    onDeletePlan: vi.fn(),
    onOpenCourse: vi.fn(),
    onOpenCourseList: vi.fn(),
    showNewPlan: true,
  };
  const entry = (id: string, fields: Partial<PlanListEntry> = {}): PlanListEntry => ({ id, name: id, courseId: null, courseSequence: null, plannedAt: null, status: "draft", ...fields });

  it("shows the empty state, a search without result, and deletes by name", () => {
    const view = render(<PlansPanel {...props} plans={[]} />);
    expect(screen.getByText("No plans yet.")).toBeTruthy();
    expect(screen.getByText("Create your first dive plan.")).toBeTruthy();
    view.rerender(<PlansPanel {...props} plans={[entry("a", { name: "" }), entry("b", { name: "Reef" })]} />);
    fireEvent.click(screen.getByRole("button", { name: "Delete Untitled Plan" }));
    expect(props.onDeletePlan).toHaveBeenCalledWith(expect.objectContaining({ id: "a" }));
    fireEvent.change(screen.getByRole("searchbox", { name: "Search plans" }), { target: { value: "cave" } });
    expect(screen.getByText("No plans match “cave”.")).toBeTruthy();
  });

  it("opens a course around the open plan, marks it when collapsed, and lets only the instructor delete its dives", () => {
    const courses: PanelCourse[] = [
      { id: "c1", name: "Trimix", archived: false, relation: "enrolled", startsOn: "", status: "active", students: [], progress: null },
      { id: "c2", name: "Cave", archived: false, relation: "instructor", startsOn: "", status: "draft", students: ["Ann", "Ben"], progress: null },
    ];
    const plans = [entry("d1", { courseId: "c1" }), entry("d2", { courseId: "c2" })];
    render(<PlansPanel {...props} plans={plans} courses={courses} openEntryId="d1" />);
    expect(screen.getByText("Active · 1 dive")).toBeTruthy();
    expect(screen.getByText("Ann, Ben")).toBeTruthy();
    expect(screen.getByRole("button", { name: /^d1/ })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Delete d1" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Collapse Trimix" }));
    expect(screen.getByRole("img", { name: "Contains the open plan" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Expand Cave" }));
    expect(screen.getByRole("button", { name: "Delete d2" })).toBeTruthy();
    fireEvent.click(screen.getAllByRole("button", { name: "All courses" })[0]!);
    expect(props.onOpenCourseList).toHaveBeenCalled();
  });
});
