import { describe, expect, it } from "vitest";

import { nameStatesMix, renamedForMix } from "./mix-label";

describe("a name that only states its mix", () => {
  it.each([
    ["Trimix 18/45", 18, 45, true],
    ["TMX 18/45", 18, 45, true],
    ["18/45 deep", 18, 45, true],
    ["Trimix 21/35", 18, 45, false],
    ["EAN50", 50, 0, true],
    ["Nitrox 50", 50, 0, true],
    ["EAN 32 %", 32, 0, true],
    ["Air", 21, 0, true],
    ["Oxygen", 100, 0, true],
    ["Deep mix", 18, 45, false],
    ["Travel", 50, 0, false],
    ["", 21, 0, false],
  ])("%s for %i/%i: %s", (name, o2, he, states) => {
    expect(nameStatesMix(name, o2, he)).toBe(states);
  });

  it("is renamed for a new composition; any other name is kept", () => {
    expect(renamedForMix("Trimix 18/45", { o2: 18, he: 45 }, { o2: 2, he: 45 })).toBe("TMX 2/45");
    expect(renamedForMix("Nitrox 50", { o2: 50, he: 0 }, { o2: 80, he: 0 })).toBe("EAN80");
    expect(renamedForMix("Deep mix", { o2: 18, he: 45 }, { o2: 21, he: 35 })).toBe("Deep mix");
    expect(renamedForMix("Trimix 18/45", { o2: 18, he: 45 }, { o2: 18, he: 45 })).toBe("Trimix 18/45");
  });
});
