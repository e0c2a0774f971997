// Texts the planner page writes about a plan: the ordinal date of its header and the line under
// its name.
const MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

/** The English ordinal suffix of a day: 1st, 2nd, 3rd, 4th; 11th to 13th. */
export function ordinalSuffix(day: number): string {
  const lastTwo = day % 100;
  if (lastTwo >= 11 && lastTwo <= 13) return "th";
  switch (day % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

/** "2026-03-01" as "1st March 2026"; "" for anything unreadable. */
export function ordinalDate(text: string | null | undefined): string {
  const found = /^(\d{4})-(\d{2})-(\d{2})$/.exec((text ?? "").trim());
  if (!found) return "";
  const [year, month, day] = [Number(found[1]), Number(found[2]), Number(found[3])];
  if (month < 1 || month > 12 || day < 1 || day > 31) return "";
  return `${day}${ordinalSuffix(day)} ${MONTHS[month - 1]} ${year}`;
}

/** The header's "{date} · {time} · {location}", missing parts left out. */
export function planHeaderMeta(meta: { date?: string; time?: string; location?: string } | null | undefined): string {
  return [ordinalDate(meta?.date), (meta?.time ?? "").trim(), (meta?.location ?? "").trim()].filter((part) => part !== "").join(" · ");
}
