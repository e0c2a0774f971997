// What the plans panel lists: one entry per local plan and per plan shared with the user, grouped
// into sections and courses, sorted newest first, and filtered by the search text.
import { planDisplayName, planDisplayStatus, plannedMoment, type PlanRecord } from "./plan-model";
import type { ServerPlanEntry } from "./plan-sync";

export type PlanListStatus = "draft" | "finalized" | "completed";

export interface PlanListEntry {
  id: string;
  name: string;
  /** Metres. */
  depth?: number;
  /** Minutes, rounded. */
  runtime?: number;
  courseId: string | null;
  courseSequence: number | null;
  /** Milliseconds since the epoch, or null. */
  plannedAt: number | null;
  /** The display status; a service entry may carry any other word. */
  status: PlanListStatus | string;
}

export const SERVER_ENTRY_PREFIX = "server:";

export type CourseRelation = "instructor" | "invited" | "enrolled";

/** A course as the panel shows it; the course data fills it. */
export interface PanelCourse {
  id: string;
  name: string;
  archived: boolean;
  /** The viewer's relation to the course. */
  relation: CourseRelation;
  /** "YYYY-MM-DD" or empty. */
  startsOn: string;
  /** "draft", "active", "completed" or "archived". */
  status: string;
  students: string[];
  /** The enrolled viewer's progress line, or null. */
  progress: string | null;
}

export type PanelSectionKey = "invitations" | "draft" | "finalized" | "completed" | "courses";

export const PANEL_SECTIONS: ReadonlyArray<{ key: PanelSectionKey; title: string }> = [
  { key: "invitations", title: "Invitations" },
  { key: "draft", title: "Drafts" },
  { key: "finalized", title: "Finalized" },
  { key: "completed", title: "Completed" },
  { key: "courses", title: "Courses" },
];

export type CourseKind = "invitation" | "teaching" | "enrolled";

export const COURSE_KIND_LABELS: Record<CourseKind, string> = { invitation: "Invitations", teaching: "Teaching", enrolled: "Enrolled" };

export type PanelItem =
  | { kind: "plan"; entry: PlanListEntry }
  | { kind: "course"; course: PanelCourse; courseKind: CourseKind; dives: PlanListEntry[]; subgroup?: string };

export interface PanelSection {
  key: PanelSectionKey;
  title: string;
  count: number;
  items: PanelItem[];
}

/** The panel's entries: every local plan, then the shared plans no local plan is linked to. */
export function planListEntries(
  plans: readonly PlanRecord[],
  serverEntries: readonly ServerPlanEntry[],
  options: { now?: Date; withShared?: boolean } = {},
): PlanListEntry[] {
  const now = options.now ?? new Date();
  const entries: PlanListEntry[] = plans.map((plan) => {
    const entry: PlanListEntry = {
      id: plan.id,
      name: plan.meta?.name ?? "",
      courseId: plan.courseId ?? null,
      courseSequence: plan.courseSequence ?? null,
      plannedAt: plannedMoment(plan.meta)?.getTime() ?? null,
      status: planDisplayStatus(plan, now),
    };
    const depth = plan.summary?.maxDepthM;
    const runtime = plan.summary?.totalRuntimeMin;
    if (typeof depth === "number" && Number.isFinite(depth)) entry.depth = depth;
    if (typeof runtime === "number" && Number.isFinite(runtime)) entry.runtime = Math.round(runtime);
    return entry;
  });
  if (!options.withShared) return entries;
  const linked = new Set(plans.map((plan) => plan.serverPlanId).filter(Boolean));
  for (const server of serverEntries) {
    if (server.role === "owner" || linked.has(server.id)) continue;
    entries.push({
      id: SERVER_ENTRY_PREFIX + server.id,
      name: server.name,
      courseId: null,
      courseSequence: null,
      plannedAt: server.plannedAt,
      status: server.status,
    });
  }
  return entries;
}

function courseKind(course: PanelCourse): CourseKind {
  if (course.relation === "instructor") return "teaching";
  if (course.relation === "invited") return "invitation";
  return "enrolled";
}

function dateKey(text: string): number | null {
  const found = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text ?? "");
  return found ? new Date(Number(found[1]), Number(found[2]) - 1, Number(found[3])).getTime() : null;
}

/** Newest first by key; entries without a key last, in the order they came. */
function newestFirst<T>(items: readonly T[], key: (item: T) => number | null): T[] {
  return items
    .map((item, index) => ({ item, index, key: key(item) }))
    .sort((a, b) => {
      if (a.key !== null && b.key !== null) return b.key - a.key || a.index - b.index;
      if (a.key !== null) return -1;
      if (b.key !== null) return 1;
      return a.index - b.index;
    })
    .map((entry) => entry.item);
}

function bySequence(dives: readonly PlanListEntry[]): PlanListEntry[] {
  return dives
    .map((dive, index) => ({ dive, index }))
    .sort((a, b) => {
      const [x, y] = [a.dive.courseSequence, b.dive.courseSequence];
      if (x !== null && y !== null) return x - y || a.index - b.index;
      if (x !== null) return -1;
      if (y !== null) return 1;
      return a.index - b.index;
    })
    .map((entry) => entry.dive);
}

function sectionOfStatus(status: string): PanelSectionKey {
  return status === "finalized" || status === "completed" ? status : "draft";
}

const matches = (text: string, query: string) => text.toLocaleLowerCase().includes(query);

/** The panel's sections in order, empty ones left out; `query` filters as plain text. */
export function groupPanel(entries: readonly PlanListEntry[], courses: readonly PanelCourse[], query = ""): PanelSection[] {
  const needle = query.trim().toLocaleLowerCase();
  const shown = courses.filter((course) => !course.archived);
  const courseIds = new Set(shown.map((course) => course.id));
  const byCourse = new Map<string, PlanListEntry[]>();
  const loose: PlanListEntry[] = [];
  for (const entry of entries) {
    if (entry.courseId !== null && entry.courseId !== "") {
      if (!courseIds.has(entry.courseId)) continue;
      byCourse.set(entry.courseId, [...(byCourse.get(entry.courseId) ?? []), entry]);
    } else {
      loose.push(entry);
    }
  }
  const planMatches = (entry: PlanListEntry) => needle === "" || matches(planDisplayName({ name: entry.name }), needle);

  const courseItems: Array<Extract<PanelItem, { kind: "course" }>> = [];
  for (const course of shown) {
    const all = bySequence(byCourse.get(course.id) ?? []);
    const dives = needle === "" || matches(course.name, needle) ? all : all.filter(planMatches);
    if (needle !== "" && dives.length === 0) continue;
    courseItems.push({ kind: "course", course, courseKind: courseKind(course), dives });
  }
  const courseKey = (item: Extract<PanelItem, { kind: "course" }>) => {
    const latest = item.dives.reduce<number | null>((best, dive) => (dive.plannedAt !== null && (best === null || dive.plannedAt > best) ? dive.plannedAt : best), null);
    return latest ?? dateKey(item.course.startsOn);
  };

  const sections: PanelSection[] = [];
  for (const { key, title } of PANEL_SECTIONS) {
    let items: PanelItem[];
    if (key === "invitations") {
      items = newestFirst(courseItems.filter((item) => item.courseKind === "invitation"), courseKey);
    } else if (key === "courses") {
      const teaching = newestFirst(courseItems.filter((item) => item.courseKind === "teaching"), courseKey);
      const enrolled = newestFirst(courseItems.filter((item) => item.courseKind === "enrolled"), courseKey);
      const labelled = teaching.length > 0 && enrolled.length > 0;
      items = [...teaching, ...enrolled].map((item) => (labelled ? { ...item, subgroup: COURSE_KIND_LABELS[item.courseKind] } : item));
    } else {
      const plans = loose.filter((entry) => sectionOfStatus(entry.status) === key && planMatches(entry));
      items = newestFirst(plans, (entry) => entry.plannedAt).map((entry) => ({ kind: "plan" as const, entry }));
    }
    if (items.length > 0) sections.push({ key, title, count: items.length, items });
  }
  return sections;
}

/** "1 dive" or "{n} dives". */
export function diveCount(n: number): string {
  return n === 1 ? "1 dive" : `${n} dives`;
}

const COURSE_STATUS: Record<string, string> = { draft: "Draft", active: "Active", completed: "Completed", archived: "Archived" };

/** A course row's line: "{status} · {n dives}", an invitation's status "Awaiting your answer". */
export function courseLine(course: PanelCourse, dives: number): string {
  const status = course.relation === "invited" ? "Awaiting your answer" : (COURSE_STATUS[course.status] ?? course.status);
  return `${status} · ${diveCount(dives)}`;
}

/** A plan row's subtitle: "{date} · {depth}m · {runtime} min", missing parts left out. */
export function planRowSubtitle(entry: PlanListEntry, options: { withDate: boolean; locale?: string }): string {
  const parts: string[] = [];
  if (options.withDate && entry.plannedAt !== null) parts.push(shortDate(entry.plannedAt, options.locale));
  if (entry.depth === undefined && entry.runtime === undefined) {
    parts.push("No plan computed");
  } else {
    if (entry.depth !== undefined) parts.push(`${Math.round(entry.depth)}m`);
    if (entry.runtime !== undefined) parts.push(`${entry.runtime} min`);
  }
  return parts.join(" · ");
}

/** Day and short month in the user's locale ("1 Mar"). */
export function shortDate(ms: number, locale?: string): string {
  return new Date(ms).toLocaleDateString(locale, { day: "numeric", month: "short" });
}
