import { describe, expect, it } from "vitest";

import {
  circuitLimits,
  defaultPlannerConfig,
  ensureOverrunDefaults,
  gasCircuits,
  gasCylinders,
  migrateGasMixes,
  nextGasColor,
  planDisplayName,
  planDisplayStatus,
  readPlanRecord,
  readPlanStatus,
  sanitizePatch,
  seedOxygenRow,
  startProfile,
  type PlanGasMix,
  type PlanRecord,
} from "./plan-model";

const gas = (fields: Partial<PlanGasMix>): PlanGasMix =>
  ({ id: 1, name: "Air", o2: 21, he: 0, color: "#4a9eca", useType: "Bottom Gas", ...fields }) as PlanGasMix;

const plan = (fields: Partial<PlanRecord>): PlanRecord => ({
  id: "p",
  meta: { name: "", date: "", time: "", location: "", invitees: [] },
  levels: [],
  gasMixes: [],
  config: defaultPlannerConfig(),
  variations: [],
  ...fields,
});

describe("gasCylinders", () => {
  const cases: { name: string; mix: Partial<PlanGasMix>; expected: object }[] = [
    {
      name: "legacy double",
      mix: { tankSize: 11.1, quantity: 1, cylinderConfig: "backmount-double" },
      expected: { sizeL: 11.1, count: 2, mount: "back" },
    },
    { name: "count 0", mix: { cylinders: { count: 0, mount: "back", sizeL: 12 } }, expected: { count: 1, mount: "back", sizeL: 12 } },
    { name: "count 2.6", mix: { cylinders: { count: 2.6, mount: "sling" } }, expected: { count: 3, mount: "sling" } },
    { name: "size 0 is absent", mix: { cylinders: { count: 1, mount: "back", sizeL: 0 } }, expected: { count: 1, mount: "back" } },
    {
      name: "non-finite count and pressure",
      mix: { cylinders: { count: Number.NaN, mount: "drop", workingPressureBar: Number.POSITIVE_INFINITY } },
      expected: { count: 1, mount: "drop" },
    },
    { name: "legacy stage type", mix: { cylinderType: "Stage", quantity: 2.4 }, expected: { count: 2, mount: "sling" } },
    { name: "legacy sidemount", mix: { cylinderConfig: "sidemount", workingPressure: -1 }, expected: { count: 2, mount: "sidemount" } },
    { name: "no use type", mix: { useType: undefined }, expected: { count: 1, mount: "back" } },
    { name: "oxygen by use type", mix: { useType: "CCR Oxygen", tankSize: 3 }, expected: { count: 1, mount: "onboard", sizeL: 3 } },
    { name: "unknown use type", mix: { useType: "Scooter Gas" as never }, expected: { count: 1, mount: "sling" } },
    { name: "unknown mount", mix: { useType: "Deco Gas", cylinders: { count: 1, mount: "belt" as never } }, expected: { count: 1, mount: "sling" } },
  ];
  it.each(cases)("$name", ({ mix, expected }) => {
    expect(gasCylinders(mix)).toEqual(expected);
  });
});

describe("migrateGasMixes", () => {
  it("returns the very same list when every gas is migrated", () => {
    const list = [gas({ cylinders: { count: 1, mount: "back", sizeL: 12 } })];
    expect(migrateGasMixes(list)).toBe(list);
    const migrated = migrateGasMixes([gas({ tankSize: 12, quantity: 2 })]);
    expect(migrateGasMixes(migrated)).toBe(migrated);
  });

  it("rewrites legacy gases and takes a missing use type from the configuration", () => {
    const kept = gas({ id: 1, cylinders: { count: 1, mount: "back" } });
    const [first, second] = migrateGasMixes([
      kept,
      gas({ id: 2, useType: undefined, cylinderConfig: "diluent-bailout", tankSize: 7, workingPressure: 200 }),
    ]);
    expect(first).toBe(kept);
    expect(second).toEqual({
      id: 2,
      name: "Air",
      o2: 21,
      he: 0,
      color: "#4a9eca",
      useType: "Diluent + Bailout",
      cylinders: { count: 1, mount: "sling", sizeL: 7, workingPressureBar: 200 },
    });
  });
});

describe("circuits and limits", () => {
  it.each([
    ["Diluent + Bailout", { oc: true, ccr: true }],
    ["CCR Oxygen", { oc: false, ccr: true }],
    ["Onboard Diluent", { oc: false, ccr: true }],
    ["Offboard Diluent", { oc: false, ccr: true }],
    ["Deco Gas", { oc: true, ccr: false }],
    ["Unheard Of", { oc: true, ccr: false }],
  ])("%s", (useType, expected) => {
    expect(gasCircuits(gas({ useType: useType as never }))).toEqual(expected);
  });

  it("reads the open-circuit switch depth from the smallest positive legacy depth", () => {
    expect(circuitLimits(gas({ switchDepth: 21, ocDepthLimitM: 0 }), "oc")).toEqual({ maxPpO2Bar: 1.4, switchDepthM: 21 });
    expect(circuitLimits(gas({ switchDepth: 21, ocDepthLimitM: 18 }), "oc")).toEqual({ maxPpO2Bar: 1.4, switchDepthM: 18 });
    expect(circuitLimits(gas({ maxPpO2: 1.6, ocMaxPpO2: 1.5 }), "oc")).toEqual({ maxPpO2Bar: 1.5 });
  });

  it("reads loop limits, stored ones first", () => {
    expect(circuitLimits(gas({ useType: "Onboard Diluent" }), "ccr")).toEqual({ maxPpO2Bar: 1.1 });
    expect(circuitLimits(gas({ useType: "Diluent + Bailout", maxPpO2: 1.4, ccMaxPpO2: 1.2, ccDepthLimitM: 40 }), "ccr")).toEqual({
      maxPpO2Bar: 1.2,
      switchDepthM: 40,
    });
    expect(circuitLimits(gas({ limitsCcr: { maxPpO2Bar: 1.6 }, maxPpO2: 1.0 }), "ccr")).toEqual({ maxPpO2Bar: 1.6 });
  });
});

describe("new plans", () => {
  it("copies the first level and diluent of the latest rebreather plan, then seeds the oxygen row once", () => {
    const diluent = gas({ id: 4, name: "Tx 10/70", o2: 10, he: 70, useType: "Onboard Diluent", cylinders: { count: 1, mount: "onboard", sizeL: 2 } });
    const first = plan({
      config: { ...defaultPlannerConfig(), ccrMode: true },
      levels: [{ id: 3, depth: 80, bottomTime: 25, label: "floor" }],
      gasMixes: [diluent],
    });
    const openCircuit = plan({ levels: [{ id: 1, depth: 40, bottomTime: 10, label: "" }], gasMixes: [gas({})] });
    const start = startProfile([first, openCircuit], true);
    expect(start.levels).toEqual([{ id: 1, depth: 80, bottomTime: 25, label: "" }]);
    expect(start.gasMixes).toEqual([{ ...diluent, id: 1 }]);
    expect(start.gasMixes[0].cylinders).not.toBe(diluent.cylinders);

    const config = { ...defaultPlannerConfig(), ccrMode: true };
    const seeded = seedOxygenRow(config, start.gasMixes);
    expect(seeded.gasMixes).toHaveLength(2);
    expect(seeded.gasMixes[1]).toEqual({
      id: 2,
      name: "O₂",
      o2: 100,
      he: 0,
      color: "#64c88c",
      useType: "CCR Oxygen",
      cylinders: { sizeL: 3, count: 1, workingPressureBar: 200, mount: "onboard" },
      limitsCcr: { maxPpO2Bar: 1.6 },
    });
    expect(seeded.config.ccrO2RowSeeded).toBe(true);

    // The diver deletes the row; setting the config again does not bring it back.
    const again = seedOxygenRow({ ...seeded.config, gfLow: 30 }, seeded.gasMixes.slice(0, 1));
    expect(again.gasMixes).toHaveLength(1);
  });

  it("copies the latest open-circuit plan's gases whole, deco gases included, never its bottom gas alone", () => {
    const bottom = gas({ id: 7, name: "Trimix 18/45", o2: 18, he: 45, cylinders: { count: 2, mount: "back", sizeL: 12, workingPressureBar: 232 } });
    const ean50 = gas({ id: 9, name: "EAN50", o2: 50, useType: "Deco Gas", switchDepth: 21, cylinders: { count: 1, mount: "sling", sizeL: 7 } });
    const oxygen = gas({ id: 8, name: "Oxygen", o2: 100, useType: "Deco Gas", switchDepth: 6, cylinders: { count: 1, mount: "sling", sizeL: 7 } });
    const last = plan({ levels: [{ id: 2, depth: 60, bottomTime: 20, label: "" }], gasMixes: [bottom, ean50, oxygen] });
    const start = startProfile([last], false);
    expect(start.gasMixes).toEqual([
      { ...bottom, id: 1 },
      { ...ean50, id: 2 },
      { ...oxygen, id: 3 },
    ]);
    expect(start.gasMixes[1].cylinders).not.toBe(ean50.cylinders);
  });

  it("starts without a matching plan from the defaults of each mode", () => {
    expect(startProfile([], false)).toEqual({
      levels: [{ id: 1, depth: 30, bottomTime: 20, label: "" }],
      gasMixes: [
        { id: 1, name: "Air", o2: 21, he: 0, color: "#4a9eca", useType: "Bottom Gas", cylinders: { sizeL: 12, count: 2, workingPressureBar: 232, mount: "back" } },
      ],
    });
    expect(startProfile([plan({ gasMixes: [gas({})] })], false).levels[0].depth).toBe(30);
    const ccr = startProfile([], true).gasMixes[0];
    expect([ccr.useType, ccr.cylinders]).toEqual(["Onboard Diluent", { sizeL: 3, count: 1, workingPressureBar: 200, mount: "onboard" }]);
  });

  it("leaves an existing oxygen row and open-circuit plans alone", () => {
    const oc = defaultPlannerConfig();
    const mixes = [gas({})];
    expect(seedOxygenRow(oc, mixes)).toEqual({ config: oc, gasMixes: mixes });
    const ccr = { ...defaultPlannerConfig(), ccrMode: true };
    const withOxygen = [gas({ useType: "CCR Oxygen" })];
    const result = seedOxygenRow(ccr, withOxygen);
    expect(result.gasMixes).toBe(withOxygen);
    expect(result.config.ccrO2RowSeeded).toBe(true);
  });

  it("keeps any overrun table and gives a missing one the two default rows", () => {
    const disabled = { ...defaultPlannerConfig(), overrunConfig: { enabled: false, rows: [] } };
    expect(ensureOverrunDefaults(disabled)).toBe(disabled);
    for (const overrunConfig of [undefined, null]) {
      expect(ensureOverrunDefaults({ ...defaultPlannerConfig(), overrunConfig }).overrunConfig).toEqual({
        enabled: true,
        rows: [
          { extraTimeMin: 5, extraDepthM: 3 },
          { extraTimeMin: 5, extraDepthM: 6 },
        ],
      });
    }
  });
});

describe("defaults object", () => {
  it("keeps its keys in the defined order", () => {
    expect(Object.keys(defaultPlannerConfig())).toEqual([
      "gfLow", "gfHigh", "algorithm", "gfSolverManual", "vpmConservatism", "thalmannVariant", "firstStopPolicy",
      "ccrMode", "waterType", "altitude", "minStopTimeSec", "lastStopDepthM", "stopIncrementM", "descentSegments",
      "ascentRates", "workingSacLPerMin", "decoSacLPerMin", "ccrDescentSetpoint", "ccrWorkingSetpoint",
      "ccrDecoSetpoint", "ccrCustomSetpoints", "ccrBailoutWorkingSacLPerMin", "ccrBailoutDecoSacLPerMin",
      "ccrBailoutDecoDelayMin", "scrubberDurationMin", "ccrLoopVolumeL", "ccrMaskClearCount", "ccrMaskClearVolumeL",
      "ccrDiluentFlushCount", "ccrFlushLoopVolumes", "ccrWingLiftL", "ccrWingFromDiluent", "ccrDrysuit", "ccrSuitLiftL",
      "ccrSuitFromDiluent", "ccrDiluentBufferL", "ccrGasReserveMultiple", "ccrO2WorkingWorkload", "ccrO2DecoWorkload",
      "ccrO2CylinderL", "ccrO2StartPressureBar", "surfaceIntervalOverrideMin", "airBreaks", "icdConfig",
    ]);
    expect(defaultPlannerConfig().descentSegments).not.toBe(defaultPlannerConfig().descentSegments);
  });
});

describe("sanitizePatch", () => {
  it("drops keys that are or hold a non-finite number and keeps the rest", () => {
    expect(sanitizePatch({ depth: Number.NaN, label: "x" })).toEqual({ label: "x" });
    expect(
      sanitizePatch({
        ascentRates: { maxDepthToFirstStop: 9, betweenStops: Number.NaN, lastStopToSurface: 1 },
        descentSegments: [{ toDepthM: null, rateMPerMin: Number.POSITIVE_INFINITY }],
        gfLow: 35,
        icdConfig: null,
      }),
    ).toEqual({ gfLow: 35, icdConfig: null });
    expect(sanitizePatch(undefined)).toEqual({});
  });
});

describe("palette", () => {
  it.each([
    [["#4A9ECA"], "#64c88c"],
    [[], "#4a9eca"],
    [["#64c88c"], "#4a9eca"],
    [["#4a9eca", "#64c88c", "#d4b832", "#e8954a", "#e07878", "#123456"], "#64c88c"],
  ])("%j gives %s", (colors, expected) => {
    expect(nextGasColor(colors.map((color) => ({ color })))).toBe(expected);
  });
});

describe("names and status", () => {
  it("shows blank names as Untitled Plan", () => {
    expect(planDisplayName({ name: "  " })).toBe("Untitled Plan");
    expect(planDisplayName({ name: "" })).toBe("Untitled Plan");
    expect(planDisplayName({ name: "Wreck" })).toBe("Wreck");
  });

  it("reads a finalized plan an hour after its moment as completed", () => {
    const now = new Date(2026, 5, 10, 12, 0);
    const minutesAgo = (minutes: number) => {
      const at = new Date(now.getTime() - minutes * 60_000);
      const pad = (n: number) => String(n).padStart(2, "0");
      return { date: `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`, time: `${pad(at.getHours())}:${pad(at.getMinutes())}` };
    };
    const finalized = (when: { date: string; time: string }) =>
      plan({ status: "finalized", meta: { name: "", location: "", invitees: [], ...when } });
    expect(planDisplayStatus(finalized(minutesAgo(61)), now)).toBe("completed");
    expect(planDisplayStatus(finalized(minutesAgo(60)), now)).toBe("completed");
    expect(planDisplayStatus(finalized(minutesAgo(59)), now)).toBe("finalized");
    expect(planDisplayStatus(finalized({ date: "", time: "06:00" }), now)).toBe("finalized");
    expect(planDisplayStatus(finalized({ date: "2026-06-10", time: "" }), now)).toBe("finalized");
    expect(planDisplayStatus(finalized({ date: "2026-06-09", time: "" }), now)).toBe("completed");
    expect(planDisplayStatus(plan({ meta: { name: "", location: "", invitees: [], ...minutesAgo(600) } }), now)).toBe("draft");
  });

  it("reads the service's completed as finalized", () => {
    expect(readPlanStatus("completed")).toBe("finalized");
    expect(readPlanStatus(undefined)).toBe("draft");
  });

  it("reads a stored plan without variations as an empty list", () => {
    const stored = { ...plan({}), variations: undefined } as unknown as PlanRecord;
    const read = readPlanRecord(stored);
    expect(read.variations).toEqual([]);
    expect(read.config.overrunConfig?.enabled).toBe(true);
  });
});
