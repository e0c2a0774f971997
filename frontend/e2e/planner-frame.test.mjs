// The plans panel and the planner page frame in Debian's Chromium, against the fake service, as a
// new user would meet them: service plans under their sections, search, deleting (also while the
// service is down), the delete notice, and fixture pages with a course and an assistant draft.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, it } from "node:test";

import { launchChromium } from "../test/browser.mjs";
import { startFakeService } from "../test/fake-service/server.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";
import { until } from "../test/until.mjs";

const summary = JSON.parse(readFileSync(new URL("../test/engine-answers/plan_dive.trimix_60m_20min.json", import.meta.url), "utf8")).data.summary;

const day = (offset) => {
  const date = new Date(Date.now() + offset * 86_400_000);
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")}`;
};

describe("Plans panel and planner frame in Chromium", { timeout: 240000 }, () => {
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

  async function openPage(context, query = "") {
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`${service.origin}/__test/planner.html${query}`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    return { page, errors };
  }

  async function seededAccount(page, email) {
    const { user, token } = service.model.seedSession({ email, firstName: "Ann", lastName: "Diver" });
    const payload = (meta, withSummary) => page.evaluate(([meta, s]) => window.benthorixPlanner.payloadFor(meta, s), [meta, withSummary ? summary : null]);
    const seed = async (name, fields, meta, withSummary = true) =>
      service.model.addPlan({ ownerId: user.id, name, payload: await payload({ name, ...meta }, withSummary), ...fields });
    await seed("Zenobia stern", {}, { date: day(5), time: "08:30", location: "Larnaca" });
    await seed("Blue Hole arch", {}, { date: day(12), time: "", location: "Dahab" });
    await seed("Quarry shakedown", {}, {}, false);
    await seed("Thistlegorm", { status: "finalized" }, { date: day(1), time: "09:00", location: "Red Sea" }, false);
    await seed("Cenote Dos Ojos", { status: "finalized" }, { date: day(-1), time: "10:00", location: "Tulum" });
    return { user, token };
  }

  async function signIn(page, user, token) {
    await page.evaluate(([user, token]) => window.benthorixPlanner.signIn(user, token), [user, token]);
    await page.waitForFunction(() => window.benthorixPlanner.ready());
    await page.evaluate(() => window.benthorixPlanner.idle());
  }

  for (const width of [375, 1400]) {
    it(`lists a seeded account's plans under Drafts, Finalized and Completed at ${width} px`, async (t) => {
      const context = await browser.newContext({ viewport: { width, height: 860 } });
      const { page, errors } = await openPage(context);
      const { user, token } = await seededAccount(page, `panel-${width}@x.io`);
      await signIn(page, user, token);
      const panel = page.getByRole("complementary", { name: "Plans" });
      const section = (name) => panel.getByRole("region", { name });
      await section("Drafts").waitFor();
      const names = async (name) => (await section(name).locator(".plan-row__name").allTextContents());
      assert.deepEqual(await names("Drafts"), ["Blue Hole arch", "Zenobia stern", "Quarry shakedown"]);
      assert.deepEqual(await names("Finalized"), ["Thistlegorm"]);
      assert.deepEqual(await names("Completed"), ["Cenote Dos Ojos"]);
      writeScreenshot(t.name, await page.screenshot({ fullPage: true }));

      await panel.getByRole("button", { name: /^Thistlegorm/ }).click();
      await page.getByRole("heading", { level: 1 }).filter({ hasText: "Thistlegorm" }).waitFor();
      assert.equal(await page.getByText("Finalized", { exact: true }).last().getAttribute("title"), "Your team signed off on this plan. Edits change the finalized plan.");
      await page.getByRole("note").filter({ hasText: "This plan is finalized." }).waitFor();
      writeScreenshot(`${t.name} finalized header`, await page.screenshot({ fullPage: true }));

      await panel.getByRole("searchbox", { name: "Search plans" }).fill("wreck of nothing");
      await panel.getByText("No plans match “wreck of nothing”.").waitFor();
      writeScreenshot(`${t.name} search without result`, await page.screenshot());
      assert.deepEqual(errors, []);
      await context.close();
    });

    it(`shows the empty panel and no open plan at ${width} px`, async (t) => {
      const context = await browser.newContext({ viewport: { width, height: 700 } });
      const { page } = await openPage(context);
      const { user, token } = service.model.seedSession({ email: `empty-${width}@x.io` });
      await signIn(page, user, token);
      await page.getByText("No plans yet.").waitFor();
      await page.getByText("No dive plan open").waitFor();
      writeScreenshot(t.name, await page.screenshot({ fullPage: true }));
      await context.close();
    });

    it(`shows the status strip's notice for a delete the service refused at ${width} px`, async (t) => {
      const context = await browser.newContext({ viewport: { width, height: 700 } });
      const { page } = await openPage(context);
      const { user, token } = await seededAccount(page, `refused-${width}@x.io`);
      await signIn(page, user, token);
      service.fail({ method: "DELETE", path: /^\/api\/plans\/[^/]+$/ }, { status: 500, body: { error: { code: "internal", message: "No." } } }, 2);
      await page.getByRole("button", { name: "Delete Quarry shakedown" }).click();
      await page.getByRole("dialog", { name: "Delete Plan" }).getByRole("button", { name: "Delete" }).click();
      await page.getByRole("status").filter({ hasText: "Plan delete didn't reach the server. It may reappear next sign-in." }).waitFor();
      writeScreenshot(t.name, await page.screenshot({ fullPage: true }));
      await context.close();
    });
  }

  it("keeps a plan deleted while the service is stopped gone after a reload, and deletes it there once it is back", async () => {
    const context = await browser.newContext({ viewport: { width: 1400, height: 800 } });
    const { page } = await openPage(context);
    const { user, token } = await seededAccount(page, "offline-delete@x.io");
    await signIn(page, user, token);
    const doomed = [...service.model.plans.values()].find((plan) => plan.name === "Blue Hole arch" && plan.ownerId === user.id);
    const deletes = () => service.requestsTo(`/api/plans/${doomed.id}`, "DELETE").length;
    await service.stop();
    await page.getByRole("button", { name: "Delete Blue Hole arch" }).click();
    await page.getByRole("dialog", { name: "Delete Plan" }).getByRole("button", { name: "Delete" }).click();
    await page.getByRole("button", { name: /^Blue Hole arch/ }).waitFor({ state: "detached" });
    await page.evaluate(() => window.benthorixPlanner.idle());
    assert.equal(deletes(), 0);
    // The page itself comes from the service, so it reloads once the service is back; the
    // tombstone the delete left on the device keeps the plan away and sends its DELETE.
    await service.start();
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    await page.waitForFunction(() => window.benthorixPlanner.ready());
    assert.equal(await page.getByRole("button", { name: /^Blue Hole arch/ }).count(), 0);
    await page.evaluate(() => window.benthorixPlanner.probe());
    await until(() => !service.model.plans.has(doomed.id), "the delete reached the service", 60000);
    await page.evaluate(() => window.benthorixPlanner.idle());
    assert.equal(deletes(), 1);
    await page.reload();
    await page.waitForFunction(() => window.benthorixPlanner.ready());
    await page.evaluate(() => window.benthorixPlanner.idle());
    assert.equal(await page.getByRole("button", { name: /^Blue Hole arch/ }).count(), 0);
    // The tombstone was cleared with the confirmed delete: no further DELETE at the next start.
    assert.equal(deletes(), 1);
    await context.close();
  });

  for (const width of [375, 1400]) {
    it(`shows a course with its dives and an assistant draft from fixtures at ${width} px`, async (t) => {
      const context = await browser.newContext({ viewport: { width, height: 860 } });
      const { page } = await openPage(context, "?fixture=course");
      await page.getByRole("region", { name: "Courses" }).waitFor();
      await page.getByRole("button", { name: "Collapse Cave Diver Level 2" }).waitFor();
      writeScreenshot(`${t.name} course`, await page.screenshot({ fullPage: true }));
      const draft = await openPage(context, "?fixture=draft");
      await draft.page.getByRole("region", { name: "Assistant draft" }).waitFor();
      writeScreenshot(`${t.name} assistant draft`, await draft.page.screenshot({ fullPage: true }));
      await context.close();
    });
  }
});
