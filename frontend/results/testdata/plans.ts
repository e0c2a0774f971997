// The reference plans of the result tests, as the planner holds them: the trimix dive of
// bench/plans/trimix_60m_20min.json and the rebreather dive of bench/plans/ccr_80m_25min.json.
import { defaultPlannerConfig, type PlanRecord } from "../../planner/plan-model";
import { nitrox50 as ean50, oxygenDeco as oxygen, trimix } from "../../planner/testdata/plans";

const meta = (name: string) => ({ name, date: "", time: "", location: "", invitees: [] });

/** 60 m for 20 min on 18/45, EAN50 from 21 m, oxygen from 6 m, GF 30/80. */
export const TRIMIX_REFERENCE: PlanRecord = {
  id: "trimix-reference",
  meta: meta("Trimix 60 m"),
  levels: [{ id: 1, depth: 60, bottomTime: 20, label: "" }],
  gasMixes: [trimix, ean50, oxygen],
  config: { ...defaultPlannerConfig(), gfLow: 30, gfHigh: 80 },
  variations: [],
};

/** 80 m for 25 min on the loop with 10/70; 15/55 and EAN50 (from 21 m) to bail out on; GF 30/80. */
export const CCR_80M: PlanRecord = {
  id: "ccr-80m",
  meta: meta("Rebreather 80 m"),
  levels: [{ id: 1, depth: 80, bottomTime: 25, label: "" }],
  gasMixes: [
    {
      id: 1,
      name: "Trimix 10/70",
      o2: 10,
      he: 70,
      color: "#4a9eca",
      useType: "Onboard Diluent",
      cylinders: { sizeL: 3, count: 1, workingPressureBar: 232, mount: "onboard" },
      limitsCcr: { maxPpO2Bar: 1.1 },
    },
    {
      id: 2,
      name: "O₂",
      o2: 100,
      he: 0,
      color: "#64c88c",
      useType: "CCR Oxygen",
      cylinders: { sizeL: 3, count: 1, workingPressureBar: 200, mount: "onboard" },
      limitsCcr: { maxPpO2Bar: 1.6 },
    },
    {
      id: 3,
      name: "Trimix 15/55",
      o2: 15,
      he: 55,
      color: "#d4b832",
      useType: "OC Bailout",
      cylinders: { sizeL: 11.1, count: 1, workingPressureBar: 207, mount: "sling" },
      limitsOc: { maxPpO2Bar: 1.4 },
    },
    { ...ean50, id: 4, name: "Nitrox 50", useType: "OC Bailout", color: "#e8954a" },
  ],
  config: { ...defaultPlannerConfig(), gfLow: 30, gfHigh: 80, ccrMode: true, ccrO2RowSeeded: true },
  variations: [],
};

/** CCR_80M for 20 min with only EAN50 and oxygen to bail out on: nothing carried is breathable at 80 m. */
export const CCR_80M_UNBREATHABLE: PlanRecord = {
  ...CCR_80M,
  id: "ccr-80m-unbreathable",
  meta: meta("Rebreather 80 m, shallow bailout"),
  levels: [{ id: 1, depth: 80, bottomTime: 20, label: "" }],
  gasMixes: [
    CCR_80M.gasMixes[0],
    CCR_80M.gasMixes[1],
    { ...ean50, id: 3, name: "Nitrox 50", useType: "OC Bailout", color: "#e8954a", cylinders: { sizeL: 11.1, count: 1, workingPressureBar: 207, mount: "sling" } },
    { ...oxygen, id: 4, name: "Oxygen", useType: "OC Bailout", color: "#d4b832", cylinders: { sizeL: 5.5, count: 1, workingPressureBar: 207, mount: "sling" } },
  ],
};
