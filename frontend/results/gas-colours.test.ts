import { describe, expect, it } from "vitest";

import { TRIMIX_REFERENCE } from "./testdata/plans";
import { assignGasColours, COLLISION_PALETTE, gasColour, gasMixLabel, parseGasLabel, planGasColours } from "./gas-colours";

describe("gas colours", () => {
  it.each([
    ["air", { o2: 21, he: 0 }],
    ["AIR", { o2: 21, he: 0 }],
    ["21%", { o2: 21, he: 0 }],
    ["50", { o2: 50, he: 0 }],
    ["18/45", { o2: 18, he: 45 }],
    ["nitrox", { o2: 21, he: 0 }],
    ["", { o2: 21, he: 0 }],
  ])("parses %j", (label, mix) => {
    expect(parseGasLabel(label)).toEqual(mix);
  });

  it("picks a colour by the mix, blue for the first gas, an override first", () => {
    expect(["100%", "50%", "10/70", "18/45", "32%"].map((label) => gasColour(label, false))).toEqual([
      "#64c88c", "#d4b832", "#e07878", "#e8954a", "#4a9eca",
    ]);
    expect(gasColour("100%", true)).toBe("#4a9eca");
    expect(gasColour("100%", true, { "100%": "#123456" })).toBe("#123456");
  });

  it("gives a second gas whose rule picks a taken colour the first untaken palette colour", () => {
    // 32% is blue by its rule, like the first gas; orange is the palette's first free colour.
    expect([...assignGasColours(["18/45", "32%", "18/45"]).entries()]).toEqual([["18/45", "#4a9eca"], ["32%", "#e8954a"]]);
    expect([...assignGasColours(["air", "21/35", "32%"]).values()]).toEqual(["#4a9eca", "#e8954a", "#64c88c"]);
    const many = ["air", "25%", "30%", "35%", "40%", "28%"];
    expect([...assignGasColours(many).values()]).toEqual([...COLLISION_PALETTE, "#4a9eca"]);
    expect(assignGasColours(["air", "32%"], { "32%": "#4A9ECA" }).get("32%")).toBe("#e8954a");
  });

  it("labels the plan's mixes as the engine does and maps them to the mixes' colours", () => {
    expect([{ o2: 18, he: 45 }, { o2: 21, he: 0 }, { o2: 100, he: 0 }, { o2: 50, he: 0 }, { o2: 10.4, he: 69.6 }].map(gasMixLabel)).toEqual([
      "18/45", "air", "100%", "50%", "10/70",
    ]);
    expect(planGasColours(TRIMIX_REFERENCE.gasMixes)).toEqual({ "18/45": "#4a9eca", "50%": "#64c88c", "100%": "#d4b832" });
  });
});
