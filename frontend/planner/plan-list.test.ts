import { describe, expect, it } from "vitest";

import { courseLine, groupPanel, planListEntries, planRowSubtitle, type PanelCourse, type PlanListEntry } from "./plan-list";
import { defaultPlannerConfig, type PlanRecord } from "./plan-model";
import type { ServerPlanEntry } from "./plan-sync";

const now = new Date(2026, 5, 10, 12, 0);
const iso = (date: Date) => `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")}`;
const yesterday = iso(new Date(2026, 5, 9));
const tomorrow = iso(new Date(2026, 5, 11));

const plan = (id: string, fields: Partial<PlanRecord> = {}, when: { date?: string; time?: string } = {}): PlanRecord => ({
  id,
  meta: { name: id, date: when.date ?? "", time: when.time ?? "", location: "", invitees: [] },
  levels: [],
  gasMixes: [],
  config: defaultPlannerConfig(),
  variations: [],
  ...fields,
});

const entry = (id: string, fields: Partial<PlanListEntry> = {}): PlanListEntry => ({
  id,
  name: id,
  courseId: null,
  courseSequence: null,
  plannedAt: null,
  status: "draft",
  ...fields,
});

const course = (id: string, fields: Partial<PanelCourse> = {}): PanelCourse => ({
  id,
  name: id,
  archived: false,
  relation: "enrolled",
  startsOn: "",
  status: "active",
  students: [],
  progress: null,
  ...fields,
});

const layout = (sections: ReturnType<typeof groupPanel>) =>
  sections.map((section) => [
    section.title,
    section.count,
    section.items.map((item) => (item.kind === "plan" ? item.entry.id : `${item.subgroup ? `${item.subgroup}:` : ""}${item.course.id}[${item.dives.map((dive) => dive.id).join(",")}]`)),
  ]);

describe("plans panel entries", () => {
  it("builds local entries with summary figures and display status, then shared plans no local plan links", () => {
    const summary = { maxDepthM: 42.4, totalRuntimeMin: 61.6 } as PlanRecord["summary"];
    const plans = [
      plan("done", { status: "finalized" }, { date: yesterday, time: "10:00" }),
      plan("signed", { status: "finalized" }),
      plan("soon", { status: "finalized" }, { date: tomorrow }),
      plan("computed", { summary, serverPlanId: "s-linked" }),
    ];
    const server: ServerPlanEntry[] = [
      { id: "s-linked", name: "Mine", role: "owner", status: "draft", plannedAt: null, courseId: null, courseName: null, courseSequence: null },
      { id: "s-shared", name: "Team dive", role: "diver", status: "draft", plannedAt: 5, courseId: null, courseName: null, courseSequence: null },
      { id: "s-mine", name: "Owned elsewhere", role: "owner", status: "draft", plannedAt: null, courseId: null, courseName: null, courseSequence: null },
    ];
    const entries = planListEntries(plans, server, { now, withShared: true });
    expect(entries.map((e) => [e.id, e.status])).toEqual([
      ["done", "completed"],
      ["signed", "finalized"],
      ["soon", "finalized"],
      ["computed", "draft"],
      ["server:s-shared", "draft"],
    ]);
    expect(entries[3]).toMatchObject({ depth: 42.4, runtime: 62 });
    expect(planListEntries(plans, server, { now }).map((e) => e.id)).not.toContain("server:s-shared");
    expect(layout(groupPanel(entries, []))).toEqual([
      ["Drafts", 2, ["server:s-shared", "computed"]],
      ["Finalized", 2, ["soon", "signed"]],
      ["Completed", 1, ["done"]],
    ]);
  });

  it("groups courses, orders their dives, drops archived courses and sorts keyless entries last in arrival order", () => {
    const entries = [
      entry("k1"),
      entry("dated", { plannedAt: 100 }),
      entry("k2"),
      entry("newer", { plannedAt: 200 }),
      entry("weird", { status: "reviewed" }),
      entry("d3", { courseId: "c-teach", courseSequence: 3 }),
      entry("d-none", { courseId: "c-teach" }),
      entry("d1", { courseId: "c-teach", courseSequence: 1, plannedAt: 50 }),
      entry("gone", { courseId: "c-archived", courseSequence: 1 }),
      entry("orphan", { courseId: "c-unknown" }),
      entry("e1", { courseId: "c-enrolled", plannedAt: new Date(2026, 4, 1).getTime() }),
    ];
    const courses = [
      course("c-teach", { relation: "instructor", startsOn: "2026-01-01" }),
      course("c-archived", { archived: true }),
      course("c-enrolled"),
      course("c-invite", { relation: "invited", startsOn: "2026-07-01" }),
      course("c-old", { relation: "enrolled", startsOn: "2025-01-01" }),
    ];
    expect(layout(groupPanel(entries, courses))).toEqual([
      ["Invitations", 1, ["c-invite[]"]],
      ["Drafts", 5, ["newer", "dated", "k1", "k2", "weird"]],
      ["Courses", 3, ["Teaching:c-teach[d1,d3,d-none]", "Enrolled:c-enrolled[e1]", "Enrolled:c-old[]"]],
    ]);
    const oneKind = groupPanel(entries, [course("c-enrolled"), course("c-old", { startsOn: "2025-01-01" })]);
    expect(layout(oneKind).at(-1)).toEqual(["Courses", 2, ["c-enrolled[e1]", "c-old[]"]]);
  });

  it("searches plan names as plain text and keeps a matching course whole, or only its matching dives", () => {
    const entries = [
      entry("Wreck of the Zenobia"),
      entry("", { id: "untitled" }),
      entry("Cave a.*", { id: "pattern" }),
      entry("Wreck dive 1", { courseId: "c-wreck" }),
      entry("Cave dive", { courseId: "c-wreck" }),
      entry("Reef wreck", { courseId: "c-other" }),
      entry("Reef drift", { courseId: "c-other" }),
      entry("Pool", { courseId: "c-none" }),
    ];
    const courses = [course("c-wreck", { name: "Wreck Penetration" }), course("c-other", { name: "Reefs" }), course("c-none", { name: "Basics" })];
    expect(layout(groupPanel(entries, courses, "  WRECK "))).toEqual([
      ["Drafts", 1, ["Wreck of the Zenobia"]],
      ["Courses", 2, ["c-wreck[Wreck dive 1,Cave dive]", "c-other[Reef wreck]"]],
    ]);
    expect(layout(groupPanel(entries, courses, "untitled"))).toEqual([["Drafts", 1, ["untitled"]]]);
    expect(layout(groupPanel(entries, courses, "a.*"))).toEqual([["Drafts", 1, ["pattern"]]]);
    expect(groupPanel(entries, courses, "nothing like it")).toEqual([]);
  });

  it("writes the row texts", () => {
    const march = new Date(2026, 2, 1, 9, 0).getTime();
    const cases: Array<[Partial<PlanListEntry>, boolean, string]> = [
      [{ plannedAt: march, depth: 45.2, runtime: 72 }, true, "1 Mar · 45m · 72 min"],
      [{ plannedAt: march, depth: 45.2, runtime: 72 }, false, "45m · 72 min"],
      [{ runtime: 30 }, true, "30 min"],
      [{ plannedAt: march }, true, "1 Mar · No plan computed"],
      [{}, true, "No plan computed"],
    ];
    for (const [fields, withDate, want] of cases) expect(planRowSubtitle(entry("x", fields), { withDate, locale: "en-GB" })).toBe(want);
    expect(courseLine(course("c", { status: "draft" }), 1)).toBe("Draft · 1 dive");
    expect(courseLine(course("c", { status: "completed" }), 4)).toBe("Completed · 4 dives");
    expect(courseLine(course("c", { relation: "invited" }), 0)).toBe("Awaiting your answer · 0 dives");
  });
});
