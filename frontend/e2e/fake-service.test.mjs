// The fake service itself, spoken to from Node: the rules the browser and desktop suites rely on.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { request as httpRequest } from "node:http";
import { fileURLToPath } from "node:url";
import { after, before, describe, it } from "node:test";

import { startEngineServer } from "../test/engine-server.mjs";
import { events } from "../test/fake-service/envelope.mjs";
import { DESKTOP_ORIGIN, startFakeService } from "../test/fake-service/server.mjs";

const planFile = fileURLToPath(new URL("../../bench/plans/trimix_60m_20min.json", import.meta.url));

// A raw request, so that Origin and Host can be set as a page would.
function call(origin, { method = "GET", path, headers = {}, body }) {
  return new Promise((resolve, reject) => {
    const url = new URL(path, origin);
    const outgoing = httpRequest({ host: url.hostname, port: url.port, method, path: url.pathname + url.search, headers }, (answer) => {
      let text = "";
      answer.on("data", (chunk) => (text += chunk));
      answer.on("end", () => resolve({ status: answer.statusCode, headers: answer.headers, text }));
    });
    outgoing.on("error", reject);
    outgoing.end(body);
  });
}

describe("fake service", { timeout: 60000 }, () => {
  let engine;
  let service;

  before(async () => {
    engine = await startEngineServer();
    service = await startFakeService({ engineUrl: engine.url });
  });
  after(async () => {
    await service?.close();
    await engine?.stop();
  });

  it("grants cross-origin access to the desktop page's origin alone", async () => {
    const cases = [
      { origin: DESKTOP_ORIGIN, allowed: DESKTOP_ORIGIN },
      { origin: "http://evil.example", allowed: undefined },
      { origin: undefined, allowed: undefined },
    ];
    for (const c of cases) {
      const headers = c.origin ? { Origin: c.origin, "Access-Control-Request-Method": "POST" } : {};
      const preflight = await call(service.origin, { method: "OPTIONS", path: "/api/health", headers });
      assert.equal(preflight.status, 204);
      assert.equal(preflight.headers["access-control-allow-origin"], c.allowed, String(c.origin));
      const answer = await call(service.origin, { path: "/api/health", headers: c.origin ? { Origin: c.origin } : {} });
      assert.equal(answer.headers["access-control-allow-origin"], c.allowed, String(c.origin));
    }
  });

  it("forwards engine calls so that the engine server's checks pass for it and no page", async () => {
    const input = JSON.parse(readFileSync(planFile, "utf8"));
    delete input.input.levels;
    const plan = JSON.stringify(input);
    const answer = await call(service.origin, {
      method: "POST",
      path: "/api/engine/plan_dive",
      headers: { Origin: "http://evil.example", "Content-Type": "application/json" },
      body: plan,
    });
    assert.equal(answer.status, 422);
    assert.deepEqual(JSON.parse(answer.text), { error: { code: "engine_error", message: "missing field `levels`" } });
    // The same call straight to the engine server from that page is refused.
    const direct = await call(engine.url, {
      method: "POST",
      path: "/api/engine/plan_dive",
      headers: { Origin: "http://evil.example", "Content-Type": "application/json" },
      body: plan,
    });
    assert.equal(direct.status, 403);
    assert.equal(service.requestsTo("/api/engine/plan_dive").length, 1);
  });

  it("answers 401 for a token it never issued, and records what it received", async () => {
    const { user, token } = service.model.seedSession({ firstName: "Sam" });
    const good = await call(service.origin, { path: "/api/auth/me", headers: { Authorization: `Bearer ${token}` } });
    assert.equal(good.status, 200);
    assert.deepEqual(JSON.parse(good.text), { data: user });
    const bad = await call(service.origin, { path: "/api/auth/me", headers: { Authorization: "Bearer nope" } });
    assert.equal(bad.status, 401);
    assert.equal(JSON.parse(bad.text).error.code, "unauthorized");
    const unknown = await call(service.origin, { path: "/api/nothing-here" });
    assert.equal(unknown.status, 404);
    assert.equal(JSON.parse(unknown.text).error.code, "not_found");
    assert.deepEqual(
      service.requestsTo("/api/auth/me").map((entry) => entry.headers.authorization),
      [`Bearer ${token}`, "Bearer nope"],
    );
  });

  it("answers a plan's team and keeps each member's own readiness", async () => {
    const owner = service.model.seedSession({ firstName: "Ines", lastName: "Instructor" });
    const diver = service.model.seedSession({ firstName: "Dan", lastName: "Diver" });
    const stranger = service.model.seedSession({ firstName: "Sol" });
    const plan = service.model.addPlan({ ownerId: owner.user.id, name: "Course dive", members: { [diver.user.id]: "diver" } });
    const as = (session, method, path, body) =>
      call(service.origin, {
        method,
        path,
        headers: { Authorization: `Bearer ${session.token}`, ...(body === undefined ? {} : { "Content-Type": "application/json" }) },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
    const team = async (session) => JSON.parse((await as(session, "GET", `/api/plans/${plan.id}/team`)).text).data;

    const before = await team(owner);
    assert.deepEqual(
      before.members.map((member) => [member.firstName, member.role, member.finalizedAt]),
      [["Ines", "owner", null], ["Dan", "diver", null]],
    );
    assert.equal((await as(diver, "PUT", `/api/plans/${plan.id}/members/me/readiness`, { ready: true })).status, 204);
    const marked = (await team(owner)).members[1].finalizedAt;
    assert.ok(!Number.isNaN(Date.parse(marked)), "the member's ready time");
    assert.equal((await as(diver, "PUT", `/api/plans/${plan.id}/members/me/readiness`, { ready: "yes" })).status, 400);
    assert.equal((await team(diver)).members[1].finalizedAt, marked, "a refused mark changes nothing");
    assert.equal((await as(diver, "PUT", `/api/plans/${plan.id}/members/me/readiness`, { ready: false })).status, 204);
    assert.equal((await team(diver)).members[1].finalizedAt, null);
    assert.equal((await as(stranger, "GET", `/api/plans/${plan.id}/team`)).status, 404);
    assert.equal((await as(stranger, "PUT", `/api/plans/${plan.id}/members/me/readiness`, { ready: true })).status, 404);
  });

  it("takes analytics batches and answers server-sent events", async () => {
    const batch = { batchId: "b1", sentAt: 1, batch: [{ event: "page_view" }] };
    const taken = await call(service.origin, {
      method: "POST",
      path: "/i/e",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(batch),
    });
    assert.equal(taken.status, 204);
    assert.deepEqual(service.model.analytics.events, [batch]);

    service.route("POST", "/api/ai/agent", () => events([{ event: "delta", data: { text: "Hi" } }, { event: "done", data: {} }]));
    const stream = await call(service.origin, { method: "POST", path: "/api/ai/agent", headers: { "Content-Type": "application/json" }, body: "{}" });
    assert.equal(stream.headers["content-type"], "text/event-stream");
    assert.equal(stream.text, 'event: delta\ndata: {"text":"Hi"}\n\nevent: done\ndata: {}\n\n');
  });
});
