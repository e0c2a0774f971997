// The details a plan is created or edited with, and the rules of their fields: the half-hour entry
// times on a 12-hour clock, the snapping of a stored time, and the hand-set surface interval.
import type { PlanMeta, PlannerConfig } from "./plan-model";

export interface NewPlanDetails {
  name: string;
  /** "YYYY-MM-DD" or empty. */
  date: string;
  /** "HH:MM" on a 24-hour clock, or empty for "Not set". */
  time: string;
  location: string;
  ccrMode: boolean;
  /** Minutes, 0-2880, or null without a hand-set interval. */
  surfaceIntervalOverrideMin: number | null;
}

export const MAX_SURFACE_INTERVAL_MIN = 2880;
export const MAX_INTERVAL_HOURS = 48;

/** Today's local date as "YYYY-MM-DD". */
export function todayText(now: Date = new Date()): string {
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}-${String(now.getDate()).padStart(2, "0")}`;
}

export function defaultPlanDetails(now: Date = new Date()): NewPlanDetails {
  return { name: "", date: todayText(now), time: "09:00", location: "", ccrMode: false, surfaceIntervalOverrideMin: null };
}

/** "13:30" as "1:30 PM"; midnight is "12:00 AM". */
export function twelveHourLabel(time: string): string {
  const [hours, minutes] = time.split(":").map(Number) as [number, number];
  const suffix = hours < 12 ? "AM" : "PM";
  const hour = hours % 12 === 0 ? 12 : hours % 12;
  return `${hour}:${String(minutes).padStart(2, "0")} ${suffix}`;
}

/** The 48 half-hour times from 00:00 to 23:30. */
export const HALF_HOUR_TIMES: readonly string[] = Array.from({ length: 48 }, (_, index) => {
  const minutes = index * 30;
  return `${String(Math.floor(minutes / 60)).padStart(2, "0")}:${String(minutes % 60).padStart(2, "0")}`;
});

export const TIME_OPTIONS: ReadonlyArray<{ value: string; label: string }> = [
  { value: "", label: "Not set" },
  ...HALF_HOUR_TIMES.map((time) => ({ value: time, label: twelveHourLabel(time) })),
];

/** A stored time snapped to the nearest half hour, at most 23:30; "" when it is unreadable. */
export function snapToHalfHour(time: string | null | undefined): string {
  const found = /^(\d{1,2}):(\d{2})$/.exec((time ?? "").trim());
  if (!found) return "";
  const [hours, minutes] = [Number(found[1]), Number(found[2])];
  if (hours > 23 || minutes > 59) return "";
  const slot = Math.min(Math.round((hours * 60 + minutes) / 30), HALF_HOUR_TIMES.length - 1);
  return HALF_HOUR_TIMES[slot]!;
}

/** Hours and minutes of a hand-set interval as stored minutes, clamped to 0-2880. */
export function intervalMinutes(hours: number, minutes: number): number {
  const total = Math.round(hours) * 60 + Math.round(minutes);
  return Math.min(MAX_SURFACE_INTERVAL_MIN, Math.max(0, total));
}

/** The details a plan's dialog opens with in edit mode. */
export function detailsOfPlan(meta: PlanMeta, config: Pick<PlannerConfig, "ccrMode" | "surfaceIntervalOverrideMin">): NewPlanDetails {
  const override = config.surfaceIntervalOverrideMin;
  return {
    name: meta.name ?? "",
    date: meta.date ?? "",
    time: snapToHalfHour(meta.time),
    location: meta.location ?? "",
    ccrMode: config.ccrMode === true,
    surfaceIntervalOverrideMin: typeof override === "number" && Number.isFinite(override) ? override : null,
  };
}

export const UNCHAINED_NOTE =
  "Without both a date and an entry time this dive cannot be chained to earlier dives: it is planned from full desaturation, so the schedule is shorter than the loading you would really start with.";
export const CHAINED_NOTE =
  "Used to chain this dive to earlier dives within two days of it, so it starts with the tissue loading and oxygen clock they leave behind.";
export const INTERVAL_NOTE =
  "Used instead of the gap your dive times imply. Leave this off unless you are planning against a surface interval the times cannot express.";
