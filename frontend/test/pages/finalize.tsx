// A test page that only writes the stored payloads of the reference plans, so that a browser suite
// can seed the fake service with plans in the form the application itself stores them.
import { encodePlanPayload } from "../../planner/plan-payload";
import type { PlanMeta } from "../../planner/plan-model";
import { CCR_80M, TRIMIX_REFERENCE } from "../../results/testdata/plans";

declare global {
  interface Window {
    benthorixPayloads: {
      /** The payload of a reference plan under a new id, with the given details and first level's depth. */
      payload: (name: "trimix" | "ccr", meta: Partial<PlanMeta>, depthM?: number) => unknown;
    };
  }
}

window.benthorixPayloads = {
  payload(name, meta, depthM) {
    const plan = name === "ccr" ? CCR_80M : TRIMIX_REFERENCE;
    const levels = depthM === undefined ? plan.levels : plan.levels.map((level, index) => (index === 0 ? { ...level, depth: depthM } : level));
    return encodePlanPayload({ ...plan, id: crypto.randomUUID(), levels, meta: { ...plan.meta, ...meta } });
  },
};
document.documentElement.dataset.ready = "true";
