import { describe, expect, it } from "vitest";

import type { PlanResult } from "../planner/engine-types";
import { capturedAnswer } from "../test/engine-answers";
import { compactVitals, keyFigures, OC_GAS_SET_TEXT } from "./key-figures";
import { CCR_80M, TRIMIX_REFERENCE } from "./testdata/plans";

describe("key figures", () => {
  const summary = (capturedAnswer("plan_dive.trimix_60m_20min").data as PlanResult).summary;

  it("lists the reference dive's figures in order", () => {
    expect(keyFigures(summary).map((figure) => [figure.id, figure.value, figure.unit])).toEqual([
      ["max-depth", "60.0", "m"],
      ["runtime", "75", "min"],
      ["tts", "52", "min"],
      ["first-stop", "33", "m"],
      ["cns", "48%", undefined],
      ["otu", "97", undefined],
    ]);
  });

  it("tones the O₂ CNS bar and leaves out a missing first stop", () => {
    const tones = [79.9, 80, 99.9, 100, 130].map((cnsPercent) => keyFigures({ ...summary, cnsPercent }).find((f) => f.id === "cns")?.bar?.tone);
    expect(tones).toEqual(["ok", "warn", "warn", "danger", "danger"]);
    expect(keyFigures({ ...summary, firstStopDepthM: null }).map((figure) => figure.id)).not.toContain("first-stop");
    expect(keyFigures({ ...summary, firstStopDepthM: null, unresolvable: { reason: "x", detail: "y", depthM: null } })).toEqual([]);
  });
});

describe("compact vitals", () => {
  const summary = (capturedAnswer("plan_dive.trimix_60m_20min").data as PlanResult).summary;
  const base = { summary, levels: TRIMIX_REFERENCE.levels, gasMixes: TRIMIX_REFERENCE.gasMixes, config: TRIMIX_REFERENCE.config, planError: null };
  const cases = [
    { name: "a planned dive", input: base, expected: { depthM: 60, runtime: "75", tts: "52", gasSetReason: null } },
    { name: "no levels and no summary", input: { ...base, summary: null, levels: [] }, expected: { depthM: 0, runtime: "-", tts: "-", gasSetReason: null } },
    {
      name: "open circuit without a bottom gas",
      input: { ...base, gasMixes: TRIMIX_REFERENCE.gasMixes.slice(1) },
      expected: { depthM: 60, runtime: "-", tts: "-", gasSetReason: OC_GAS_SET_TEXT },
    },
    { name: "a failed run", input: { ...base, planError: "boom" }, expected: { depthM: 60, runtime: "?", tts: "?", gasSetReason: null } },
    {
      name: "a rebreather without a diluent",
      input: { ...base, summary: null, gasMixes: CCR_80M.gasMixes.slice(1), config: CCR_80M.config, levels: CCR_80M.levels },
      expected: { depthM: 80, runtime: "-", tts: "-", gasSetReason: "CCR mode requires an Onboard Diluent gas to be configured." },
    },
    {
      name: "a coverage error",
      input: { ...base, coverageError: "No gas is breathable at 60 m." },
      expected: { depthM: 60, runtime: "-", tts: "-", gasSetReason: "No gas is breathable at 60 m." },
    },
  ];
  it.each(cases)("reads $name", ({ input, expected }) => {
    expect(compactVitals(input)).toEqual(expected);
  });
});
