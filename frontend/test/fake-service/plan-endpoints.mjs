// The fake service's plan endpoints: the list, one plan, creation with invitations, updates,
// deletion, leaving a shared plan, and the user lookup of invitations.
import { badRequest, data, failure, noContent, notFound, unauthorized } from "./envelope.mjs";

// As the table's own `signedIn`, kept here so that the two modules do not import each other.
function signedIn(handle) {
  return (request, model) => {
    const user = model.userForToken(request.token);
    return user ? handle(request, model, user) : unauthorized();
  };
}

function planEntry(plan, role) {
  return {
    id: plan.id,
    name: plan.name,
    role,
    status: plan.status,
    plannedAt: plan.plannedAt,
    courseId: plan.courseId,
    courseName: plan.courseName,
    courseSequence: plan.courseSequence,
  };
}

/** Runs `handle` with the plan of the path and the caller's role; 404 for a plan the caller is not in. */
function inPlan(handle) {
  return signedIn((request, model, user) => {
    const plan = model.plans.get(request.params.id);
    const role = plan ? model.roleIn(plan, user.id) : undefined;
    if (!plan || !role) return notFound("That plan");
    return handle(request, model, user, plan, role);
  });
}

const ownerOnly = (handle) =>
  inPlan((request, model, user, plan, role) =>
    role === "owner" ? handle(request, model, user, plan) : failure(403, "forbidden", "Only the plan's owner can do that."),
  );

/** The plan's team as its team endpoint answers it: the owner first, then the members. */
function teamView(plan, model) {
  const member = (userId, role) => {
    const user = model.users.get(userId);
    const settings = plan.memberSettings[userId];
    return {
      userId,
      firstName: user?.firstName ?? "",
      lastName: user?.lastName ?? "",
      role,
      hasSettings: settings !== undefined && settings !== null,
      error: null,
      gases: Array.isArray(settings?.gases) ? settings.gases.map((gas) => ({ o2Percent: gas?.o2Percent ?? gas?.o2, hePercent: gas?.hePercent ?? gas?.he })) : [],
      summary: null,
      steps: null,
      finalizedAt: plan.readiness[userId] ?? null,
      operation: null,
    };
  };
  return {
    members: [member(plan.ownerId, "owner"), ...Object.entries(plan.members).map(([userId, role]) => member(userId, role))],
    conservativeUserId: null,
    configured: plan.sharedConfig !== null && plan.sharedConfig !== undefined,
    mergedStops: [],
    operation: null,
  };
}

const isObject = (value) => typeof value === "object" && value !== null && !Array.isArray(value);

/** The plan endpoints: the list, one plan, creation with invitations, updates, deletion, leaving. */
export const planEndpoints = [
  {
    method: "GET",
    pattern: "/api/plans",
    handle: signedIn((_request, model, user) =>
      data(
        [...model.plans.values()]
          .map((plan) => ({ plan, role: model.roleIn(plan, user.id) }))
          .filter((entry) => entry.role)
          .map((entry) => planEntry(entry.plan, entry.role)),
      ),
    ),
  },
  {
    method: "GET",
    pattern: "/api/plans/candidates",
    handle: signedIn((_request, model, user) =>
      data({ plans: [...model.plans.values()].filter((plan) => model.roleIn(plan, user.id)).map((plan) => planEntry(plan, model.roleIn(plan, user.id))) }),
    ),
  },
  {
    method: "POST",
    pattern: "/api/plans",
    handle: signedIn((request, model, user) => {
      const body = request.body;
      if (!isObject(body) || typeof body.name !== "string") return badRequest("A plan needs a name.");
      const invites = Array.isArray(body.invites) ? body.invites : [];
      const plan = model.addPlan({
        ownerId: user.id,
        name: body.name,
        payload: body.payload ?? {},
        sharedConfig: body.sharedConfig ?? null,
        status: typeof body.status === "string" ? body.status : "draft",
        plannedAt: typeof body.plannedAt === "number" ? body.plannedAt : null,
        invites,
      });
      for (const invite of invites) {
        const invitee = [...model.users.values()].find((candidate) => candidate.email === invite?.email);
        if (invitee && invitee.id !== user.id) plan.members[invitee.id] = invite.role ?? "diver";
      }
      return data({ id: plan.id }, 201);
    }),
  },
  {
    method: "GET",
    pattern: "/api/plans/:id",
    handle: inPlan((_request, _model, _user, plan, role) =>
      data({ id: plan.id, name: plan.name, role, payload: plan.payload, sharedConfig: plan.sharedConfig, status: plan.status }),
    ),
  },
  {
    method: "PATCH",
    pattern: "/api/plans/:id",
    handle: ownerOnly((request, _model, _user, plan) => {
      const body = isObject(request.body) ? request.body : {};
      if (typeof body.name === "string") plan.name = body.name;
      if ("payload" in body) plan.payload = body.payload;
      if (typeof body.status === "string") plan.status = body.status;
      if ("plannedAt" in body) plan.plannedAt = typeof body.plannedAt === "number" ? body.plannedAt : null;
      return noContent();
    }),
  },
  {
    method: "PATCH",
    pattern: "/api/plans/:id/shared-config",
    handle: ownerOnly((request, _model, _user, plan) => {
      plan.sharedConfig = request.body ?? null;
      return noContent();
    }),
  },
  {
    method: "PUT",
    pattern: "/api/plans/:id/members/me/settings",
    handle: inPlan((request, _model, user, plan) => {
      plan.memberSettings[user.id] = request.body ?? null;
      return noContent();
    }),
  },
  {
    method: "GET",
    pattern: "/api/plans/:id/team",
    handle: inPlan((_request, model, _user, plan) => data(teamView(plan, model))),
  },
  {
    method: "PUT",
    pattern: "/api/plans/:id/members/me/readiness",
    handle: inPlan((request, _model, user, plan) => {
      const ready = isObject(request.body) ? request.body.ready : undefined;
      if (typeof ready !== "boolean") return badRequest("Readiness needs ready: true or false.");
      plan.readiness[user.id] = ready ? new Date().toISOString() : null;
      return noContent();
    }),
  },
  {
    method: "DELETE",
    pattern: "/api/plans/:id",
    handle: ownerOnly((request, model) => {
      model.plans.delete(request.params.id);
      return noContent();
    }),
  },
  {
    method: "DELETE",
    pattern: "/api/plans/:id/members/:userId",
    handle: inPlan((request, _model, user, plan, role) => {
      if (request.params.userId !== user.id && role !== "owner") return failure(403, "forbidden", "Only the plan's owner can do that.");
      if (!(request.params.userId in plan.members)) return notFound("That member");
      delete plan.members[request.params.userId];
      delete plan.readiness[request.params.userId];
      return noContent();
    }),
  },
  {
    method: "POST",
    pattern: "/api/users/lookup",
    handle: signedIn((request, model) => {
      const email = isObject(request.body) && typeof request.body.email === "string" ? request.body.email.trim().toLowerCase() : "";
      const found = [...model.users.values()].find((candidate) => candidate.email.toLowerCase() === email);
      if (!found) return notFound("That user");
      return data({ id: found.id, firstName: found.firstName, lastName: found.lastName, email: found.email });
    }),
  },
];
