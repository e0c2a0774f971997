// The fake service's plans: each with its owner, its members' roles and settings, and the course
// fields of a course dive.
import { randomUUID } from "node:crypto";

/**
 * @typedef {{
 *   id: string, ownerId: string, name: string, payload: unknown, sharedConfig: unknown,
 *   status: string, plannedAt: number | null,
 *   courseId: string | null, courseName: string | null, courseSequence: number | null,
 *   invites: { email: string, role: string }[],
 *   members: Record<string, string>,
 *   memberSettings: Record<string, unknown>,
 *   readiness: Record<string, string | null>,
 * }} FakePlan
 */

export function createPlanCollection() {
  /** @type {Map<string, FakePlan>} */
  const plans = new Map();
  return {
    plans,

    /**
     * Adds a plan owned by `ownerId`; `members` maps other user ids to their role. Returns it.
     * @param {Partial<FakePlan> & { ownerId: string }} fields
     */
    addPlan(fields) {
      const plan = {
        id: randomUUID(),
        name: "Untitled Plan",
        payload: {},
        sharedConfig: null,
        status: "draft",
        plannedAt: null,
        courseId: null,
        courseName: null,
        courseSequence: null,
        invites: [],
        members: {},
        memberSettings: {},
        // user id -> when the member marked the plan reviewed (ISO time), or null
        readiness: {},
        ...fields,
      };
      plans.set(plan.id, plan);
      return plan;
    },

    /** The caller's role in a plan: "owner", a member's role, or undefined. */
    roleIn(plan, userId) {
      if (plan.ownerId === userId) return "owner";
      return plan.members[userId];
    },
  };
}
