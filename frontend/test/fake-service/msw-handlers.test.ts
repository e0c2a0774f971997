import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { postEngineCommand } from "../../shell/api";
import { capturedAnswer } from "../engine-answers";
import { createModel } from "./model.mjs";
import { fakeServiceHandlers } from "./msw-handlers";

const model = createModel();
const server = setupServer(...fakeServiceHandlers(model));

beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterEach(() => server.resetHandlers());
afterAll(() => server.close());

describe("the unit tests' fake service", () => {
  it("answers an engine command with the engine's captured answer", async () => {
    const plan = capturedAnswer("plan_dive.trimix_60m_20min");
    const data = await postEngineCommand("plan_dive", plan.args);
    expect(data).toEqual(plan.data);
    expect((data as { steps: unknown[] }).steps.length).toBeGreaterThan(3);
  });

  it("takes only the tokens it issued", async () => {
    const { user, token } = model.seedSession({ firstName: "Robin" });
    const cases: Array<{ name: string; headers: Record<string, string>; status: number; body?: unknown }> = [
      { name: "issued", headers: { Authorization: `Bearer ${token}` }, status: 200, body: { data: user } },
      { name: "unknown", headers: { Authorization: "Bearer forged" }, status: 401 },
      { name: "none", headers: {}, status: 401 },
    ];
    for (const c of cases) {
      const response = await fetch("/api/auth/me", { headers: c.headers });
      expect(response.status, c.name).toBe(c.status);
      const body = (await response.json()) as { error?: { code: string } };
      if (c.body) expect(body).toEqual(c.body);
      else expect(body.error?.code).toBe("unauthorized");
    }
  });
});
