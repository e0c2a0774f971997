// The versioned form a plan is written in, the same on the device and on the service. The course
// fields and the caller's role never travel in it: the service's plan list is their only source.
import { z } from "zod";

import { migrateGasMixes, type PlanRecord } from "./plan-model";

export const PAYLOAD_FORMAT = 1;

export interface StoredPlanPayload {
  format: typeof PAYLOAD_FORMAT;
  plan: PlanRecord;
}

const storedPlanSchema = z.looseObject({
  id: z.string(),
  meta: z.looseObject({}),
  levels: z.array(z.unknown()),
  gasMixes: z.array(z.unknown()),
  config: z.looseObject({}),
});

const payloadSchema = z.looseObject({ format: z.literal(PAYLOAD_FORMAT), plan: storedPlanSchema });

const LIST_ONLY_FIELDS = ["courseId", "courseName", "courseSequence", "serverRole"] as const;

/** The payload of a plan: without the list-only fields, its gas mixes in the current form. */
export function encodePlanPayload(plan: PlanRecord): StoredPlanPayload {
  const stored: Record<string, unknown> = { ...plan, gasMixes: migrateGasMixes(plan.gasMixes) };
  for (const key of LIST_ONLY_FIELDS) delete stored[key];
  return { format: PAYLOAD_FORMAT, plan: stored as unknown as PlanRecord };
}

/** The plan a payload holds, or null when it is unreadable. */
export function decodePlanPayload(value: unknown): PlanRecord | null {
  const parsed = payloadSchema.safeParse(value);
  if (!parsed.success) return null;
  const plan = { ...(parsed.data.plan as unknown as PlanRecord) };
  for (const key of LIST_ONLY_FIELDS) delete (plan as unknown as Record<string, unknown>)[key];
  plan.gasMixes = migrateGasMixes(plan.gasMixes);
  if (!Array.isArray(plan.variations)) plan.variations = [];
  return plan;
}

/** The payload as text for comparing two versions of a plan; the server link plays no part. */
export function payloadText(payload: StoredPlanPayload): string {
  const { serverPlanId: _serverPlanId, ...plan } = payload.plan;
  return JSON.stringify({ ...payload, plan });
}
