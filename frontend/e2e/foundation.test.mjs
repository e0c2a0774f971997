// The web interface's foundation in Debian's Chromium: the fake service serving the built interface,
// the engine behind it through `benthorix-cli serve`, faults as the pages meet them, and the live
// channels. BENTHORIX_CLI_BIN, BENTHORIX_WEB_DIST, BENTHORIX_TEST_PAGES and BENTHORIX_CHROMIUM
// name the parts; screenshots go to BENTHORIX_E2E_OUT.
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
import { writeScreenshot } from "../test/screenshots.mjs";

const planFile = fileURLToPath(new URL("../../bench/plans/trimix_60m_20min.json", import.meta.url));
const run = promisify(execFile);

// What `benthorix-cli plan_dive` prints for the plan file, parsed.
async function cliPlanAnswer() {
  const stateHome = mkdtempSync(join(tmpdir(), "benthorix-cli-"));
  try {
    const { stdout } = await run(process.env.BENTHORIX_CLI_BIN, ["plan_dive", planFile], {
      env: { ...process.env, XDG_STATE_HOME: stateHome },
      maxBuffer: 64 * 1024 * 1024,
    });
    return JSON.parse(stdout);
  } finally {
    rmSync(stateHome, { recursive: true, force: true });
  }
}

describe("web foundation in Chromium", { timeout: 120000 }, () => {
  let engine;
  let service;
  let browser;

  before(async () => {
    engine = await startEngineServer();
    service = await startFakeService({
      distDir: process.env.BENTHORIX_WEB_DIST,
      testPagesDir: process.env.BENTHORIX_TEST_PAGES,
      engineUrl: engine.url,
    });
    browser = await launchChromium();
  });

  after(async () => {
    await browser?.close();
    await service?.close();
    await engine?.stop();
  });

  async function openPage(path, viewport = { width: 1280, height: 800 }) {
    const context = await browser.newContext({ viewport });
    const page = await context.newPage();
    await page.goto(`${service.origin}${path}`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    return { page, context };
  }

  it("serves the built interface at / and at /plans/x", async (t) => {
    for (const [path, title] of [
      ["/", "Home · Benthorix"],
      ["/plans/x", "Plans · Benthorix"],
    ]) {
      const { page, context } = await openPage(path);
      assert.equal(await page.title(), title);
      assert.equal(new URL(page.url()).pathname, path);
      if (path === "/plans/x") writeScreenshot(t.name, await page.screenshot({ fullPage: true }));
      await context.close();
    }
    const missing = await fetch(`${service.origin}/assets/no-such-file.js`);
    assert.equal(missing.status, 404);
    const robots = await (await fetch(`${service.origin}/robots.txt`)).text();
    assert.match(robots, /^User-agent: \*\nAllow: \/auth\nAllow: \/assets\/\nDisallow: \/\n/);
  });

  it("plans the reference dive through the page's engine bridge, with the answer the CLI prints", async () => {
    const { page, context } = await openPage("/__test/engine.html");
    const args = JSON.parse(readFileSync(planFile, "utf8"));
    const [answer, expected] = await Promise.all([
      page.evaluate(([cmd, body]) => window.benthorixTest.postEngineCommand(cmd, body), ["plan_dive", args]),
      cliPlanAnswer(),
    ]);
    assert.equal(answer.ok, true, answer.error);
    assert.deepEqual(answer.data, expected);
    assert.ok(expected.steps.some((step) => step.stepType === "Stop"), "a 60 m trimix dive has stops");

    // The engine's own answers pass through unchanged: a reader failure, a command it never serves.
    const missingLevels = structuredClone(args);
    delete missingLevels.input.levels;
    const failed = await page.evaluate(([cmd, body]) => window.benthorixTest.postEngineCommand(cmd, body), ["plan_dive", missingLevels]);
    assert.deepEqual(failed, { ok: false, error: "missing field `levels`" });
    const refused = await page.evaluate(() => window.benthorixTest.postEngineCommand("save_text_file", {}));
    assert.deepEqual(refused, { ok: false, error: "Command save_text_file not found" });
    await context.close();
  });

  it("delivers a held answer only once it is released", async () => {
    const { page, context } = await openPage("/__test/engine.html");
    const hold = service.hold({ path: "/api/health" });
    await page.evaluate(() => {
      window.__health = fetch("/api/health").then((response) => response.json());
      window.__settled = false;
      window.__health.then(() => (window.__settled = true));
    });
    await waitUntil(() => hold.waiting === 1);
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await page.evaluate(() => window.__settled), false, "nothing arrives while held");
    hold.release();
    assert.deepEqual(await page.evaluate(() => window.__health), { data: { status: "ok" } });
    await context.close();
  });

  it("fails the page's request when the connection drops or the service is down, and answers again once back", async () => {
    const { page, context } = await openPage("/__test/engine.html");
    const attempt = () =>
      page.evaluate(() =>
        fetch("/api/health").then(
          (response) => `status ${response.status}`,
          (error) => `failed: ${error.name}`,
        ),
      );
    service.drop({ path: "/api/health" }, Infinity);
    assert.equal(await attempt(), "failed: TypeError");
    service.clearFaults();
    service.fail({ path: "/api/health" }, { status: 503, body: { error: { code: "unavailable", message: "Down for maintenance." } } });
    assert.equal(await attempt(), "status 503");
    await service.stop();
    assert.equal(await attempt(), "failed: TypeError");
    await service.start();
    assert.equal(await attempt(), "status 200");
    await context.close();
  });

  it("answers ping with pong on a live channel that takes only issued tokens", async () => {
    const { page, context } = await openPage("/__test/engine.html");
    const { token } = service.model.seedSession();
    const exchange = (query) =>
      page.evaluate(
        (query) =>
          new Promise((resolve) => {
            const socket = new WebSocket(`${location.origin.replace(/^http/, "ws")}/api/live/notifications?${query}`);
            socket.onopen = () => socket.send("ping");
            socket.onmessage = (event) => {
              resolve(event.data);
              socket.close();
            };
            socket.onerror = () => resolve("refused");
          }),
        query,
      );
    assert.equal(await exchange(`token=${encodeURIComponent(token)}`), "pong");
    assert.equal(await exchange("token=forged"), "refused");
    await context.close();
  });
});

async function waitUntil(condition, limitMs = 10000) {
  const deadline = Date.now() + limitMs;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error("timed out");
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
