// Plan storage and sync in Debian's Chromium, against the browser's own IndexedDB and the fake
// service: an edit made while the service is down survives a reload and reaches it once.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { launchChromium } from "../test/browser.mjs";
import { startFakeService } from "../test/fake-service/server.mjs";
import { until } from "../test/until.mjs";

describe("Plan sync in Chromium", { timeout: 180000 }, () => {
  let service;
  let browser;

  before(async () => {
    service = await startFakeService({ testPagesDir: process.env.BENTHORIX_TEST_PAGES });
    browser = await launchChromium();
  });

  after(async () => {
    await browser?.close();
    await service?.close();
  });

  async function openPage(context) {
    const page = await context.newPage();
    await page.goto(`${service.origin}/__test/planner.html`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    return page;
  }

  it("keeps an edit made while the service is down across a reload and sends it once it is back", async () => {
    const { user, token } = service.model.seedSession({ email: "ann@x.io", firstName: "Ann" });
    const context = await browser.newContext();
    let page = await openPage(context);
    await page.evaluate(([user, token]) => window.benthorixPlanner.signIn(user, token), [user, token]);
    await page.waitForFunction(() => window.benthorixPlanner.ready());
    const id = await page.evaluate(() => window.benthorixPlanner.createPlan("Blue Hole"));
    await page.evaluate(() => window.benthorixPlanner.idle());
    const [created] = await page.evaluate(() => window.benthorixPlanner.plans());
    assert.equal(created.pending, false);
    assert.ok(created.serverPlanId);
    const serverId = created.serverPlanId;

    await service.stop();
    await page.evaluate(() => window.benthorixPlanner.rename("Blue Hole, deeper"));
    await page.evaluate(() => window.benthorixPlanner.idle());
    assert.deepEqual(await page.evaluate(() => window.benthorixPlanner.plans()), [
      { id, name: "Blue Hole, deeper", serverPlanId: serverId, pending: true },
    ]);

    // The page reloads while the service is still unreachable: it serves the page, and drops
    // every service call.
    await service.start();
    service.drop({ path: /^\/api\// }, 100000);
    page = await (async () => {
      await page.reload();
      await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
      return page;
    })();
    await page.waitForFunction(() => window.benthorixPlanner.ready());
    await page.evaluate(() => window.benthorixPlanner.idle());
    assert.deepEqual(await page.evaluate(() => window.benthorixPlanner.plans()), [
      { id, name: "Blue Hole, deeper", serverPlanId: serverId, pending: true },
    ]);
    assert.equal(service.model.plans.get(serverId).name, "Blue Hole");

    const before = service.requestsTo(`/api/plans/${serverId}`, "PATCH").length;
    // Back: the health probe finds it, and the reconnect flush sends the edit.
    service.clearFaults();
    await page.evaluate(() => window.benthorixPlanner.probe());
    await until(async () => (await page.evaluate(() => window.benthorixPlanner.plans()))[0]?.pending === false, "the edit confirmed", 60000);
    assert.equal(service.requestsTo(`/api/plans/${serverId}`, "PATCH").length - before, 1);
    assert.equal(service.model.plans.get(serverId).name, "Blue Hole, deeper");
    await context.close();
  });
});
