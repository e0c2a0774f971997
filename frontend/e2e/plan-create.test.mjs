// Creating a plan and editing its details in Debian's Chromium, against the fake service, as a new
// user would: both steps with two invitees and their roles, the plan open at its route after a
// reload, and a rename that reaches the service.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { launchChromium } from "../test/browser.mjs";
import { startFakeService } from "../test/fake-service/server.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";
import { until } from "../test/until.mjs";

describe("Plan creation in Chromium", { timeout: 240000 }, () => {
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

  for (const width of [375, 1400]) {
    it(`creates a plan with two invitees and their roles, finds it after a reload and renames it at ${width} px`, async (t) => {
      const context = await browser.newContext({ viewport: { width, height: 900 } });
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (error) => errors.push(error.message));
      await page.goto(`${service.origin}/__test/planner.html`);
      await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
      const { user, token } = service.model.seedSession({ email: `owner-${width}@x.io`, firstName: "Ann", lastName: "Owner" });
      service.model.addUser({ email: `ben-${width}@x.io`, firstName: "Ben", lastName: "Reef" });
      await page.evaluate(([user, token]) => window.benthorixPlanner.signIn(user, token), [user, token]);
      await page.waitForFunction(() => window.benthorixPlanner.ready());

      await page.getByRole("complementary", { name: "Plans" }).getByRole("button", { name: "New plan" }).click();
      const details = page.getByRole("dialog", { name: "New Dive Plan" });
      await details.getByLabel("Dive Name").fill("Zenobia stern");
      await details.getByLabel("Location (optional)").fill("Larnaca");
      await details.getByLabel("Set the surface interval by hand").check();
      await details.getByText("Enter the interval").waitFor();
      assert.equal(await details.getByRole("button", { name: "Next →" }).isDisabled(), true);
      await details.getByLabel("Hours since last dive").fill("3");
      await details.getByLabel("Minutes").fill("30");
      writeScreenshot(`${t.name} details`, await page.screenshot());
      await details.getByRole("button", { name: "Next →" }).click();

      const invite = page.getByRole("dialog", { name: "Invite your team" });
      const search = invite.getByRole("textbox", { name: "Add team members" });
      await search.fill(`ben-${width}@x.io`);
      await invite.getByRole("option", { name: /Ben Reef/ }).click();
      await search.fill("cy@x.io");
      await invite.getByRole("option", { name: /Invite cy@x\.io/ }).waitFor();
      writeScreenshot(`${t.name} invite with a pending address`, await page.screenshot());
      await invite.getByRole("option", { name: /Invite cy@x\.io/ }).click();
      await invite.getByRole("button", { name: "Remove cy@x.io" }).waitFor();
      writeScreenshot(`${t.name} invite team`, await page.screenshot());
      await invite.getByRole("button", { name: "Next →" }).click();

      const roles = page.getByRole("dialog", { name: "Assign Roles" });
      await roles.getByRole("radiogroup", { name: "Role of cy@x.io" }).getByText("Observer").click();
      writeScreenshot(`${t.name} roles`, await page.screenshot());
      await roles.getByRole("button", { name: "Create plan →" }).click();

      await until(() => [...service.model.plans.values()].some((plan) => plan.ownerId === user.id), "the plan reached the service");
      await page.evaluate(() => window.benthorixPlanner.idle());
      const creations = service.requestsTo("/api/plans", "POST").filter((entry) => entry.headers.authorization === `Bearer ${token}`);
      assert.equal(creations.length, 1);
      assert.deepEqual(creations[0].body.invites, [
        { email: `ben-${width}@x.io`, role: "diver" },
        { email: "cy@x.io", role: "observer" },
      ]);
      const [local] = await page.evaluate(() => window.benthorixPlanner.plans());
      const path = await page.evaluate(() => window.benthorixPlanner.path());
      assert.equal(path, `/plans/${local.id}`);

      await page.reload();
      await page.waitForFunction(() => window.benthorixPlanner.ready());
      await page.getByRole("heading", { level: 1 }).filter({ hasText: "Zenobia stern" }).waitFor();
      assert.equal(await page.evaluate(() => window.benthorixPlanner.path()), `/plans/${local.id}`);

      await page.getByRole("button", { name: "Edit plan details" }).click();
      const edit = page.getByRole("dialog", { name: "Edit Dive Plan" });
      assert.equal(await edit.getByLabel("Hours since last dive").inputValue(), "3");
      await edit.getByLabel("Dive Name").fill("Zenobia stern, deeper");
      writeScreenshot(`${t.name} edit`, await page.screenshot());
      await edit.getByRole("button", { name: "Save" }).click();
      const serverId = local.serverPlanId;
      await until(() => service.model.plans.get(serverId)?.name === "Zenobia stern, deeper", "the new name reached the service");
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});
