import { describe, expect, it } from "vitest";

import { buildPlanInput } from "./plan-input";
import { defaultPlannerConfig, type PlanRecord } from "./plan-model";
import { emptyPlacement, placeInSeries, seriesWarning, type SeriesPlacement } from "./series";

const D = "2026-03-10";
const NOW = Date.UTC(2026, 2, 10, 12, 0);

let depth = 10;
const plan = (id: string, date: string, time: string, name = ""): PlanRecord => ({
  id,
  meta: { name, date, time, location: "", invitees: [] },
  levels: [{ id: 1, depth: (depth += 1), bottomTime: 20, label: "" }],
  gasMixes: [
    { id: 1, name: "Air", o2: 21, he: 0, color: "#4a9eca", useType: "Bottom Gas", cylinders: { count: 1, mount: "back", sizeL: 12 } },
  ],
  config: defaultPlannerConfig(),
  variations: [],
});

describe("placeInSeries", () => {
  it("orders the earlier dives and gives offsets from the first", () => {
    const open = plan("open", D, "08:00");
    const sameDay = plan("same-day", D, "07:00");
    const twoDaysBack = plan("two-days-back", "2026-03-08", "09:00");
    const later = plan("later", D, "09:00");
    const placement = placeInSeries([open, sameDay, later, twoDaysBack], "open", NOW);
    expect(placement.precedingPlanIds).toEqual(["two-days-back", "same-day"]);
    expect(placement.precedingDives.map((dive) => dive.startOffsetMin)).toEqual([0, 2760]);
    expect(placement.startOffsetMin).toBe(2820);
    const earliest = buildPlanInput(twoDaysBack.levels, twoDaysBack.gasMixes, twoDaysBack.config, { includeTissues: false });
    expect(placement.precedingDives[0]).toEqual({ startOffsetMin: 0, ...earliest });
    expect(placement.precedingDives[0].config.includeTissues).toBe(false);
    expect([placement.skippedUntimedCount, placement.unplaceablePlans, placement.unplaceableSelf]).toEqual([0, [], null]);
  });

  it("counts a plan exactly two days earlier and not one a minute before that", () => {
    const open = plan("open", D, "08:00");
    expect(placeInSeries([open, plan("edge", "2026-03-08", "08:00")], "open", NOW).precedingPlanIds).toEqual(["edge"]);
    expect(placeInSeries([open, plan("out", "2026-03-08", "07:59")], "open", NOW)).toEqual(emptyPlacement());
  });

  it("lists an untimed plan of the same day instead of using it", () => {
    const placement = placeInSeries([plan("open", D, "08:00"), plan("untimed", ` ${D} `, "", "  Reef  ")], "open", NOW);
    expect(placement).toEqual({
      ...emptyPlacement(),
      skippedUntimedCount: 1,
      unplaceablePlans: [{ id: "untimed", name: "Reef", date: D, missing: "time" }],
    });
  });

  it("keeps the untimed plan's warning when a timed one precedes", () => {
    const placement = placeInSeries(
      [plan("open", D, "08:00"), plan("timed", "2026-03-09", "10:00"), plan("untimed", D, "")],
      "open",
      NOW,
    );
    expect(placement.precedingPlanIds).toEqual(["timed"]);
    expect(placement.skippedUntimedCount).toBe(1);
    expect(seriesWarning(placement)?.message).toContain("did not happen");
  });

  it.each([
    ["no date or time", "", "", "both", 2],
    ["a date only", D, "", "time", 2],
    ["a time only", "", "09:30", "date", 2],
    ["an impossible date", "2026-02-30", "08:00", "date", 2],
    ["an impossible time", D, "24:00", "time", 2],
  ])("reports the open plan with %s", (_name, date, time, missing, candidateCount) => {
    const plans = [plan("open", date, time), plan("a", D, "06:00"), plan("b", "2026-03-08", "23:00"), plan("far", "2026-03-01", "06:00")];
    expect(placeInSeries(plans, "open", NOW).unplaceableSelf).toEqual({ missing, candidateCount });
  });

  it("places nothing without an open plan", () => {
    expect(placeInSeries([plan("a", D, "06:00")], null, NOW)).toEqual(emptyPlacement());
    expect(placeInSeries([plan("a", D, "06:00")], "gone", NOW)).toEqual(emptyPlacement());
  });
});

describe("seriesWarning", () => {
  const self = (missing: "both" | "time" | "date", candidateCount: number): SeriesPlacement => ({
    ...emptyPlacement(),
    unplaceableSelf: { missing, candidateCount },
  });
  const untimed = (...names: (string | null)[]): SeriesPlacement => ({
    ...emptyPlacement(),
    skippedUntimedCount: names.length,
    unplaceablePlans: names.map((name, index) => ({ id: String(index), name, date: D, missing: "time" })),
  });

  it.each([
    [
      self("date", 1),
      "This schedule assumes you start with no gas left over from earlier dives, so it is shorter than what you would really owe. 1 saved plan within two days would have carried loading into this one, but this dive has no date. Add one to place it in the series.",
    ],
    [
      self("both", 2),
      "This schedule assumes you start with no gas left over from earlier dives, so it is shorter than what you would really owe. 2 saved plans within two days would have carried loading into this one, but this dive has no date or entry time. Add one to place it in the series.",
    ],
    [
      self("time", 3),
      "This schedule assumes you start with no gas left over from earlier dives, so it is shorter than what you would really owe. 3 saved plans within two days would have carried loading into this one, but this dive has no entry time. Add one to place it in the series.",
    ],
    [
      untimed("Reef"),
      "This schedule assumes it did not happen: 1 other plan (Reef) within two days of this dive has no entry time, so it could not join the series. Add an entry time to it to count the loading carried over.",
    ],
    [
      untimed("Reef", null, "Wall"),
      "This schedule assumes they did not happen: 3 other plans (Reef, Wall) within two days of this dive have no entry time, so they could not join the series. Add an entry time to each to count the loading carried over.",
    ],
    [
      untimed(null, null),
      "This schedule assumes they did not happen: 2 other plans within two days of this dive have no entry time, so they could not join the series. Add an entry time to each to count the loading carried over.",
    ],
  ])("%#", (placement, message) => {
    expect(seriesWarning(placement)).toEqual({ severity: "Warning", message, timeMin: null });
  });

  it("gives nothing when nothing was left out", () => {
    expect(seriesWarning(emptyPlacement())).toBeNull();
    expect(seriesWarning(self("both", 0))).toBeNull();
  });
});
