// The API client, engine bridge, connectivity monitor and live socket in Debian's Chromium, on a
// test page served by the fake service, with the real engine behind it.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, it } from "node:test";
import { promisify } from "node:util";

import { launchChromium } from "../test/browser.mjs";
import { startEngineServer } from "../test/engine-server.mjs";
import { startFakeService } from "../test/fake-service/server.mjs";

const planFile = fileURLToPath(new URL("../../bench/plans/trimix_60m_20min.json", import.meta.url));

async function cliPlanAnswer() {
  const stateHome = mkdtempSync(join(tmpdir(), "benthorix-cli-"));
  try {
    const { stdout } = await promisify(execFile)(process.env.BENTHORIX_CLI_BIN, ["plan_dive", planFile], {
      env: { ...process.env, XDG_STATE_HOME: stateHome },
      maxBuffer: 64 * 1024 * 1024,
    });
    return JSON.parse(stdout);
  } finally {
    rmSync(stateHome, { recursive: true, force: true });
  }
}

describe("API client in Chromium", { timeout: 120000 }, () => {
  let engine;
  let service;
  let browser;
  let page;

  before(async () => {
    engine = await startEngineServer();
    service = await startFakeService({ testPagesDir: process.env.BENTHORIX_TEST_PAGES, engineUrl: engine.url });
    browser = await launchChromium();
    page = await browser.newPage();
    await page.goto(`${service.origin}/__test/api.html`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
  });

  after(async () => {
    await browser?.close();
    await service?.close();
    await engine?.stop();
  });

  it("plans the reference dive through callEngine with the answer benthorix-cli prints", async () => {
    const args = JSON.parse(readFileSync(planFile, "utf8"));
    const [answer, expected] = await Promise.all([
      page.evaluate((args) => window.benthorixApi.callEngine("plan_dive", args), args),
      cliPlanAnswer(),
    ]);
    assert.equal(answer.ok, true, answer.error);
    assert.deepEqual(answer.data, expected);
    const [request] = service.requestsTo("/api/engine/plan_dive", "POST");
    assert.equal(request.headers["content-type"], "application/json");
    assert.equal(request.headers.authorization, undefined, "no token, no Authorization");
  });

  it("goes offline with reason server when the service stops, and back online after the next probe", async () => {
    assert.equal((await page.evaluate(() => window.benthorixApi.request("/api/health"))).ok, true);
    await service.stop();
    const failed = await page.evaluate(() => window.benthorixApi.request("/api/health"));
    assert.deepEqual(failed, { ok: false, error: "Could not reach the Benthorix service.", code: "network_error" });
    const offline = await page.evaluate(() => window.benthorixApi.connectivity());
    assert.equal(offline.online, false);
    assert.equal(offline.reason, "server");
    await service.start();
    const probesBefore = service.requestsTo("/api/health").length;
    // The first probe comes 3000 ms after the failed request.
    await page.waitForFunction(() => window.benthorixApi.connectivity().online, undefined, { timeout: 10000 });
    assert.equal(service.requestsTo("/api/health").length, probesBefore + 1);
    assert.equal((await page.evaluate(() => window.benthorixApi.connectivity())).reason, null);
  });

  it("reconnects a live socket whose connection the service drops, calling onReconnect once", async () => {
    const { token } = service.model.seedSession();
    const openedBefore = service.live.opened;
    await page.evaluate((token) => window.benthorixApi.openLive("notifications", token), token);
    await waitUntil(() => service.live.opened === openedBefore + 1);
    service.live.publish("notifications", { kind: "hello" });
    await page.waitForFunction(() => window.benthorixApi.live.events.length === 1);
    service.live.dropAll();
    await waitUntil(() => service.live.opened === openedBefore + 2);
    await page.waitForFunction(() => window.benthorixApi.live.reconnects === 1);
    service.live.publish("notifications", { kind: "again" });
    await page.waitForFunction(() => window.benthorixApi.live.events.length === 2);
    assert.deepEqual(await page.evaluate(() => ({ events: window.benthorixApi.live.events, reconnects: window.benthorixApi.live.reconnects })), {
      events: [{ kind: "hello" }, { kind: "again" }],
      reconnects: 1,
    });
    await page.evaluate(() => window.benthorixApi.live.close());
    assert.equal(service.requestsTo("/api/live/notifications").at(-1).query.token, token);
  });
});

async function waitUntil(condition, limitMs = 10000) {
  const deadline = Date.now() + limitMs;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error("timed out");
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
