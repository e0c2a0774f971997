// A test page that only writes the stored payloads of the reference plans, so that a browser suite
// can seed the fake service with plans in the form the application itself stores them.
import { encodePlanPayload } from "../../planner/plan-payload";
import type { PlanMeta } from "../../planner/plan-model";
import { CCR_80M, TRIMIX_REFERENCE } from "../../results/testdata/plans";

/** 45 m for 25 min on air from one 12 L cylinder: short, with the engine naming its gas "air". */
const AIR_45M = {
  ...TRIMIX_REFERENCE,
  levels: [{ id: 1, depth: 45, bottomTime: 25, label: "" }],
  gasMixes: [{ id: 1, name: "Air", o2: 21, he: 0, color: "#4a9eca", useType: "Bottom Gas" as const, cylinders: { sizeL: 12, count: 1, workingPressureBar: 232, mount: "back" as const } }],
};

declare global {
  interface Window {
    benthorixPayloads: {
      /** The payload of a reference plan under a new id, with the given details and first level's depth. */
      payload: (name: "trimix" | "ccr" | "air", meta: Partial<PlanMeta>, depthM?: number) => unknown;
    };
  }
}

window.benthorixPayloads = {
  payload(name, meta, depthM) {
    const plan = name === "ccr" ? CCR_80M : name === "air" ? AIR_45M : TRIMIX_REFERENCE;
    const levels = depthM === undefined ? plan.levels : plan.levels.map((level, index) => (index === 0 ? { ...level, depth: depthM } : level));
    return encodePlanPayload({ ...plan, id: crypto.randomUUID(), levels, meta: { ...plan.meta, ...meta } });
  },
};
document.documentElement.dataset.ready = "true";
