// The shared display formats: every number, unit and time the interface writes. A missing or
// non-finite number shows "-", and no format ever shows a negative zero.

export type MaybeNumber = number | null | undefined;
export type DepthUnit = "m" | "feet";

export const MISSING = "-";
export const METRES_PER_FOOT = 0.3048;

function isShown(value: MaybeNumber): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

// toFixed keeps the sign of values that round to zero ("-0.0"); a diver reads that as a real sign.
function unsigned(text: string): string {
  return /^-0(\.0*)?$/.test(text) ? text.slice(1) : text;
}

/** `value` with exactly `decimals` decimals. */
export function formatFixed(value: MaybeNumber, decimals: number): string {
  if (!isShown(value)) return MISSING;
  return unsigned(value.toFixed(decimals));
}

/** `value` rounded to `decimals` decimals, without trailing zeros. */
export function formatTrimmed(value: MaybeNumber, decimals = 2): string {
  if (!isShown(value)) return MISSING;
  const fixed = value.toFixed(decimals);
  const trimmed = fixed.includes(".") && !fixed.includes("e") ? fixed.replace(/\.?0+$/, "") : fixed;
  return unsigned(trimmed);
}

/** A depth in metres from either unit. */
export function depthInMetres(value: MaybeNumber, unit: DepthUnit = "m"): MaybeNumber {
  if (typeof value !== "number") return value;
  return unit === "feet" ? value * METRES_PER_FOOT : value;
}

/** "21.3 m" (1 decimal) or "21 m" (0 decimals); an infinite depth is "∞". */
export function formatDepth(value: MaybeNumber, decimals: 0 | 1 = 1, unit: DepthUnit = "m"): string {
  const metres = depthInMetres(value, unit);
  if (metres === Infinity) return "∞";
  if (!isShown(metres)) return MISSING;
  return `${formatFixed(metres, decimals)} m`;
}

/** "200 bar" (0 decimals) or "1.40 bar" (2 decimals). */
export function formatPressure(value: MaybeNumber, decimals: 0 | 2 = 0): string {
  if (!isShown(value)) return MISSING;
  return `${formatFixed(value, decimals)} bar`;
}

/** A pressure rounded down to whole bar: "199 bar" for 199.8. */
export function formatPressureWholeBar(value: MaybeNumber): string {
  if (!isShown(value)) return MISSING;
  return `${formatFixed(Math.floor(value), 0)} bar`;
}

/** "2400 L". */
export function formatVolume(value: MaybeNumber): string {
  if (!isShown(value)) return MISSING;
  return `${formatFixed(value, 0)} L`;
}

/** "42 min". */
export function formatTime(minutes: MaybeNumber): string {
  if (!isShown(minutes)) return MISSING;
  return `${formatFixed(minutes, 0)} min`;
}

/** Whole minutes rounded up, as a bare number. */
export function formatMinutesUp(minutes: MaybeNumber): string {
  if (!isShown(minutes)) return MISSING;
  return formatFixed(Math.ceil(minutes), 0);
}

/** Whole minutes rounded down, as a bare number. */
export function formatMinutesDown(minutes: MaybeNumber): string {
  if (!isShown(minutes)) return MISSING;
  return formatFixed(Math.floor(minutes), 0);
}

/** A percentage: "32%". */
export function formatPercent(percent: MaybeNumber): string {
  if (!isShown(percent)) return MISSING;
  return `${formatFixed(percent, 0)}%`;
}

/** A fraction as a percentage: 0.32 is "32%". */
export function formatFraction(fraction: MaybeNumber): string {
  if (!isShown(fraction)) return MISSING;
  return formatPercent(fraction * 100);
}

/** A gas density: "5.71 g/L". */
export function formatDensity(gramsPerLitre: MaybeNumber): string {
  if (!isShown(gramsPerLitre)) return MISSING;
  return `${formatFixed(gramsPerLitre, 2)} g/L`;
}

/** A mix by its oxygen and helium percent: "18/45" with helium, "32%" without. */
export function formatGas(o2Percent: MaybeNumber, hePercent: MaybeNumber): string {
  if (!isShown(o2Percent)) return MISSING;
  const o2 = formatTrimmed(o2Percent, 1);
  return isShown(hePercent) && hePercent > 0 ? `${o2}/${formatTrimmed(hePercent, 1)}` : `${o2}%`;
}

const SHORT_MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const MINUTE_MS = 60_000;
const HOUR_MS = 60 * MINUTE_MS;
const DAY_MS = 24 * HOUR_MS;

/** How long ago a moment was: "just now", "5m ago", "3h ago", "2d ago", then "5 Mar" or
 *  "5 Mar 2025" in another year; "" for a text that is not a date. */
export function relativeTime(when: string | number | Date, now: number | Date = Date.now()): string {
  const time = when instanceof Date ? when.getTime() : typeof when === "number" ? when : Date.parse(when);
  const nowMs = now instanceof Date ? now.getTime() : now;
  if (!Number.isFinite(time) || !Number.isFinite(nowMs)) return "";
  const ago = nowMs - time;
  if (ago < MINUTE_MS) return "just now";
  if (ago < HOUR_MS) return `${Math.floor(ago / MINUTE_MS)}m ago`;
  if (ago < DAY_MS) return `${Math.floor(ago / HOUR_MS)}h ago`;
  if (ago < 7 * DAY_MS) return `${Math.floor(ago / DAY_MS)}d ago`;
  const date = new Date(time);
  const dayMonth = `${date.getDate()} ${SHORT_MONTHS[date.getMonth()]}`;
  return date.getFullYear() === new Date(nowMs).getFullYear() ? dayMonth : `${dayMonth} ${date.getFullYear()}`;
}

/** A text as a sentence a diver reads: its first letter upper-case ("air runs out…" → "Air runs out…"). */
export function asSentence(text: string): string {
  const first = text.charAt(0);
  return first === "" || first.toUpperCase() === first ? text : first.toUpperCase() + text.slice(1);
}
