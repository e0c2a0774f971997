// The review's warnings list in the application in Debian's Chromium, the real engine behind the fake
// service: each finding at the weight the engine gave it. The trimix reference dive's oxygen switch
// past 1.6 bar is one critical item (the gas card's twin of it is not listed again as an advisory),
// and a rebreather plan whose bailout does not reach the bottom lists the gas-set check's warning.
import assert from "node:assert/strict";
import { describe, it } from "node:test";

import { engineSuite } from "../test/engine-suite.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";
import { accountUser, seededSessionScript } from "../test/session.mjs";
import { until } from "../test/until.mjs";

describe("review warnings in Chromium", { timeout: 300000 }, () => {
  const suite = engineSuite({ distDir: process.env.BENTHORIX_WEB_DIST });

  function account(email) {
    const { user, token } = suite.service.model.seedSession(accountUser({ email, firstName: "Rae", lastName: "Diver" }));
    suite.service.model.users.set(user.id, accountUser(user));
    return { user: accountUser(user), token };
  }

  async function servePlan(owner, name, kind, depthM) {
    const context = await suite.browser.newContext();
    const page = await context.newPage();
    await page.goto(`${suite.service.origin}/__test/finalize.html`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    const payload = await page.evaluate(([kind, name, depthM]) => window.benthorixPayloads.payload(kind, { name }, depthM ?? undefined), [kind, name, depthM ?? null]);
    await context.close();
    return suite.service.model.addPlan({ ownerId: owner.user.id, name, payload });
  }

  async function openWarnings(owner, plan) {
    const context = await suite.browser.newContext({ viewport: { width: 1400, height: 900 } });
    await context.addInitScript(seededSessionScript(owner.token, owner.user));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`${suite.service.origin}/plans/${plan.id}`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    await page.locator(".boot-veil").waitFor({ state: "detached" });
    const review = page.getByRole("navigation", { name: "Planner steps" }).getByRole("button", { name: "Review" });
    await until(async () => !(await review.isDisabled()), "the Review step open", 60000);
    await review.click();
    await until(async () => (await page.locator(".review-panel .profile-chart").count()) > 0, "the plan computed", 60000);
    // The gas cards' analyses and the gas-set check answer after quiet times of their own.
    await page.waitForTimeout(1500);
    await page.getByRole("button", { name: /Open the warnings list$/ }).click();
    const dialog = page.getByRole("dialog", { name: "Dive Warnings" });
    await dialog.waitFor();
    const group = async (heading) => {
      const section = dialog.locator(".warnings-dialog__group").filter({ has: page.getByRole("heading", { name: new RegExp(`^${heading} · `) }) });
      return (await section.count()) === 0 ? [] : section.locator(".warning-item__message").allTextContents();
    };
    return { page, context, errors, group };
  }

  it("lists the oxygen switch past 1.6 bar once, as critical, with no advisory twin from the gas card", async () => {
    const owner = account("weights@x.io");
    const plan = await servePlan(owner, "Trimix 60 m", "trimix");
    const { page, context, errors, group } = await openWarnings(owner, plan);
    const critical = await group("Must fix");
    assert.equal(critical.length, 1);
    assert.match(critical[0], /^Switching to 100% at 6 m puts oxygen pressure at 1\.62 bar, past the 1\.6 ceiling/);
    const advisories = await group("Advisories");
    assert.deepEqual(advisories.filter((text) => /Oxygen pressure past|Past its oxygen limit/.test(text)), []);
    writeScreenshot("review warnings trimix 1400", await page.screenshot());
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("lists the gas-set check's warning of a bailout that does not reach the bottom", async () => {
    const owner = account("deep-ccr@x.io");
    const plan = await servePlan(owner, "Rebreather 110 m", "ccr", 110);
    const { page, context, group } = await openWarnings(owner, plan);
    const all = [...(await group("Must fix")), ...(await group("Advisories"))];
    assert.ok(all.some((text) => text.startsWith("No open-circuit bailout reaches 110 m.")), all.join("\n"));
    writeScreenshot("review warnings rebreather bailout 1400", await page.screenshot());
    await context.close();
  });
});
