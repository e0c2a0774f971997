// Repetitive series: which saved plans precede the open one within two days, on one wall-clock
// line (UTC minutes; time zones play no part), and the warning owed when a plan cannot be placed.
import type { PrecedingDive } from "./engine-types";
import { buildPlanInput } from "./plan-input";
import type { PlanRecord } from "./plan-model";

/** Two days: the longest gap over which an earlier dive still counts. */
export const SERIES_WINDOW_MIN = 2880;
const DAY_MIN = 1440;

export type MissingPart = "both" | "time" | "date";

export interface UnplaceablePlan {
  id: string;
  name: string | null;
  date: string | null;
  missing: MissingPart;
}

export interface SeriesPlacement {
  precedingDives: PrecedingDive[];
  /** Oldest first. */
  precedingPlanIds: string[];
  startOffsetMin: number | null;
  skippedUntimedCount: number;
  unplaceablePlans: UnplaceablePlan[];
  unplaceableSelf: { missing: MissingPart; candidateCount: number } | null;
}

export function emptyPlacement(): SeriesPlacement {
  return {
    precedingDives: [],
    precedingPlanIds: [],
    startOffsetMin: null,
    skippedUntimedCount: 0,
    unplaceablePlans: [],
    unplaceableSelf: null,
  };
}

const DATE_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;
const TIME_TEXT = /^(\d{1,2}):(\d{2})$/;

/** The UTC day's start in minutes since the epoch, or null for a text that is not a real date. */
export function dateMinutes(text: unknown): number | null {
  const match = DATE_TEXT.exec(typeof text === "string" ? text.trim() : "");
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const at = new Date(Date.UTC(year, month - 1, day));
  // A day that rolls over ("2026-02-30") is no date.
  if (at.getUTCFullYear() !== year || at.getUTCMonth() !== month - 1 || at.getUTCDate() !== day) return null;
  return at.getTime() / 60_000;
}

/** Minutes after midnight, or null for a text that is not an entry time. */
export function timeMinutes(text: unknown): number | null {
  const match = TIME_TEXT.exec(typeof text === "string" ? text.trim() : "");
  if (!match) return null;
  const [hours, minutes] = [Number(match[1]), Number(match[2])];
  return hours <= 23 && minutes <= 59 ? hours * 60 + minutes : null;
}

function startMinute(plan: PlanRecord): number | null {
  const day = dateMinutes(plan.meta?.date);
  const time = timeMinutes(plan.meta?.time);
  return day === null || time === null ? null : day + time;
}

function trimmedOrNull(text: unknown): string | null {
  const trimmed = typeof text === "string" ? text.trim() : "";
  return trimmed === "" ? null : trimmed;
}

/** Places the open plan in the series of saved plans; `now` is milliseconds since the epoch. */
export function placeInSeries(plans: readonly PlanRecord[], activePlanId: string | null, now: number): SeriesPlacement {
  const open = activePlanId === null ? undefined : plans.find((plan) => plan.id === activePlanId);
  if (!open) return emptyPlacement();
  const others = plans.filter((plan) => plan !== open);
  const start = startMinute(open);

  if (start === null) {
    const ownDay = dateMinutes(open.meta?.date);
    const day = ownDay ?? Math.floor(now / 86_400_000) * DAY_MIN;
    const candidateCount = others.filter((plan) => {
      const minute = startMinute(plan);
      return minute !== null && minute < day + DAY_MIN - 1 && day <= minute + SERIES_WINDOW_MIN;
    }).length;
    const hasTime = timeMinutes(open.meta?.time) !== null;
    const missing: MissingPart = ownDay === null && !hasTime ? "both" : ownDay !== null ? "time" : "date";
    return { ...emptyPlacement(), unplaceableSelf: { missing, candidateCount } };
  }

  const preceding: { plan: PlanRecord; minute: number }[] = [];
  const unplaceablePlans: UnplaceablePlan[] = [];
  for (const plan of others) {
    const minute = startMinute(plan);
    if (minute !== null) {
      if (minute < start && start - minute <= SERIES_WINDOW_MIN) preceding.push({ plan, minute });
      continue;
    }
    const day = dateMinutes(plan.meta?.date);
    if (day !== null && day < start && day + DAY_MIN - 1 >= start - SERIES_WINDOW_MIN) {
      unplaceablePlans.push({ id: plan.id, name: trimmedOrNull(plan.meta?.name), date: trimmedOrNull(plan.meta?.date), missing: "time" });
    }
  }
  // An untimed plan is owed its warning whether or not a timed one precedes.
  const placement: SeriesPlacement = { ...emptyPlacement(), skippedUntimedCount: unplaceablePlans.length, unplaceablePlans };
  if (preceding.length === 0) return placement;

  preceding.sort((a, b) => a.minute - b.minute);
  const first = preceding[0].minute;
  placement.precedingDives = preceding.map(({ plan, minute }) => {
    const input = buildPlanInput(plan.levels ?? [], plan.gasMixes ?? [], plan.config ?? {}, { includeTissues: false });
    return { startOffsetMin: minute - first, levels: input.levels, gases: input.gases, config: input.config };
  });
  placement.precedingPlanIds = preceding.map(({ plan }) => plan.id);
  placement.startOffsetMin = start - first;
  return placement;
}

export interface SeriesWarning {
  severity: "Warning";
  message: string;
  timeMin: null;
}

const MISSING_TEXT: Record<MissingPart, string> = { date: "date", time: "entry time", both: "date or entry time" };

/** The warning owed when the schedule leaves out loading from plans it could not place. */
export function seriesWarning(placement: SeriesPlacement): SeriesWarning | null {
  const self = placement.unplaceableSelf;
  if (self && self.candidateCount > 0) {
    const n = self.candidateCount;
    return {
      severity: "Warning",
      message:
        "This schedule assumes you start with no gas left over from earlier dives, so it is shorter than what you would really owe. " +
        `${n} saved ${n === 1 ? "plan" : "plans"} within two days would have carried loading into this one, but this dive has no ` +
        `${MISSING_TEXT[self.missing]}. Add one to place it in the series.`,
      timeMin: null,
    };
  }
  const n = placement.skippedUntimedCount;
  if (n > 0) {
    const one = n === 1;
    const names = placement.unplaceablePlans.map((plan) => plan.name).filter((name): name is string => name !== null);
    const named = names.length > 0 ? ` (${names.join(", ")})` : "";
    return {
      severity: "Warning",
      message:
        `This schedule assumes ${one ? "it" : "they"} did not happen: ${n} other ${one ? "plan" : "plans"}${named} ` +
        `within two days of this dive ${one ? "has" : "have"} no entry time, so ${one ? "it" : "they"} could not join the series. ` +
        `Add an entry time to ${one ? "it" : "each"} to count the loading carried over.`,
      timeMin: null,
    };
  }
  return null;
}
