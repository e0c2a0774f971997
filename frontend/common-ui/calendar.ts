// The calendar arithmetic of the date picker, on local dates written "YYYY-MM-DD".

export const MONTH_NAMES = [
  "January", "February", "March", "April", "May", "June",
  "July", "August", "September", "October", "November", "December",
];
export const WEEKDAY_HEADINGS = ["Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"];
export const CALENDAR_CELLS = 42;

export interface CalendarDay {
  iso: string;
  year: number;
  /** 0-based month. */
  month: number;
  day: number;
}

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

export function isoDate(year: number, month: number, day: number): string {
  return `${pad(year, 4)}-${pad(month + 1)}-${pad(day)}`;
}

export function todayIso(now: Date = new Date()): string {
  return isoDate(now.getFullYear(), now.getMonth(), now.getDate());
}

/** The parts of a "YYYY-MM-DD" text that names a real date, or null. */
export function parseIsoDate(text: string | null | undefined): CalendarDay | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text ?? "");
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]) - 1, Number(match[3])];
  const date = new Date(year, month, day);
  if (date.getFullYear() !== year || date.getMonth() !== month || date.getDate() !== day) return null;
  return { iso: isoDate(year, month, day), year, month, day };
}

/** "5 March 2026". */
export function longDate(day: CalendarDay): string {
  return `${day.day} ${MONTH_NAMES[day.month]} ${day.year}`;
}

/** The 42 days shown for a month: from the Monday on or before its first day. */
export function calendarDays(year: number, month: number): CalendarDay[] {
  const first = new Date(year, month, 1);
  const offset = (first.getDay() + 6) % 7; // Monday is 0
  return Array.from({ length: CALENDAR_CELLS }, (_, index) => {
    const date = new Date(year, month, 1 - offset + index);
    return { iso: isoDate(date.getFullYear(), date.getMonth(), date.getDate()), year: date.getFullYear(), month: date.getMonth(), day: date.getDate() };
  });
}
