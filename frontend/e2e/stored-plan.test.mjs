// A stored plan opened in the application in Debian's Chromium, the real engine behind the fake
// service: a plan whose algorithm word the planner does not know shows the engine's refusal with a
// choice and is not rewritten until the diver chooses; a plan with stored results but no computed
// steps never shows a profile that is not its own, and what a run computes survives a restart.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, it } from "node:test";

import { engineSuite } from "../test/engine-suite.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";
import { accountUser, seededSessionScript } from "../test/session.mjs";
import { until } from "../test/until.mjs";

const trimix = JSON.parse(readFileSync(new URL("../test/engine-answers/plan_dive.trimix_60m_20min.json", import.meta.url), "utf8")).data;
const PLAN_DIVE = { method: "POST", path: "/api/engine/plan_dive" };

describe("a stored plan in the application in Chromium", { timeout: 300000 }, () => {
  const suite = engineSuite({ distDir: process.env.BENTHORIX_WEB_DIST });

  function seedAccount(email) {
    const { user, token } = suite.service.model.seedSession(accountUser({ email, firstName: "Sam", lastName: "Diver" }));
    suite.service.model.users.set(user.id, accountUser(user));
    return { user: accountUser(user), token };
  }

  // The trimix reference dive's stored payload as the planner writes it, changed as given.
  async function storedPlan(owner, name, { summary, config = {} } = {}) {
    const builder = await suite.browser.newContext();
    const scratch = await builder.newPage();
    await scratch.goto(`${suite.service.origin}/__test/planner.html`);
    await scratch.waitForFunction(() => document.documentElement.dataset.ready === "true");
    const payload = await scratch.evaluate(([name, summary]) => window.benthorixPlanner.payloadFor({ name }, summary, "trimix"), [name, summary]);
    await builder.close();
    Object.assign(payload.plan.config, config);
    return suite.service.model.addPlan({ ownerId: owner.user.id, name, payload });
  }

  async function openSignedIn({ user, token }, path, width = 1400) {
    const context = await suite.browser.newContext({ viewport: { width, height: 900 } });
    await context.addInitScript(seededSessionScript(token, user));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`${suite.service.origin}${path}`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    await page.locator(".boot-veil").waitFor({ state: "detached" });
    return { page, context, errors };
  }

  const storedConfig = (plan) => suite.service.model.plans.get(plan.id).payload.plan.config;

  it("shows the engine's refusal of an unknown algorithm with a choice, and changes the plan only when the diver chooses", async () => {
    const owner = seedAccount("stuck@x.io");
    const plan = await storedPlan(owner, "From a newer build", { summary: trimix.summary, config: { algorithm: "bubbles" } });
    const { page, context, errors } = await openSignedIn(owner, `/plans/${plan.id}`);
    const notice = page.getByRole("alert").filter({ hasText: "is not one this planner knows" });
    await notice.waitFor();
    await until(async () => /Planner error: /.test(await notice.textContent()), "the engine's refusal shown", 60000);
    const sent = suite.service.requestsTo(PLAN_DIVE.path, "POST").at(-1).body;
    assert.equal(sent.input.config.algorithm, "bubbles");
    const text = await notice.textContent();
    assert.match(text, /This plan's algorithm “bubbles” is not one this planner knows/);
    assert.match(text, /Planner error: .*bubbles/);
    assert.doesNotMatch(text, /missing field/);
    writeScreenshot("stored plan unknown algorithm 1400", await page.screenshot());
    // Opened, refused and looked at: the stored plan is as it was.
    assert.equal(suite.service.requestsTo(`/api/plans/${plan.id}`, "PATCH").length, 0);
    assert.equal(storedConfig(plan).algorithm, "bubbles");

    await notice.getByRole("button", { name: /Choose an algorithm/ }).click();
    await page.getByRole("option", { name: "Bühlmann ZHL-16C" }).click();
    await page.locator(".review-panel .profile-chart, .review-panel .schedule-table").first().waitFor({ timeout: 60000 });
    assert.equal(await page.getByText("is not one this planner knows").count(), 0);
    await until(() => storedConfig(plan).algorithm === "buhlmann", "the diver's choice stored", 60000);
    writeScreenshot("stored plan algorithm chosen 1400", await page.screenshot());
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("never draws another profile for a plan with stored results and no computed steps, and keeps what a run computed across a restart", async () => {
    const owner = seedAccount("restart@x.io");
    const plan = await storedPlan(owner, "Stored results");
    // The engine's answer is held: the page has the stored plan, and nothing computed yet.
    const hold = suite.service.hold(PLAN_DIVE);
    let { page, context, errors } = await openSignedIn(owner, `/plans/${plan.id}`);
    const review = page.getByRole("navigation", { name: "Planner steps" }).getByRole("button", { name: "Review" });
    await until(async () => !(await review.isDisabled()), "the Review step open", 60000);
    await review.click();
    await page.getByRole("tab", { name: "Overview" }).click();
    await page.locator(".overview-view__pending", { hasText: "Computing dive plan…" }).waitFor();
    assert.equal(await page.locator(".profile-chart").count(), 0);
    assert.equal(await page.getByText("Demo", { exact: true }).count(), 0);
    writeScreenshot("stored plan computing 1400", await page.screenshot());
    hold.release();
    await page.getByRole("img", { name: /^Dive profile\. Max depth 60\.0 m/ }).waitFor({ timeout: 60000 });
    // The computed summary reaches the stored plan.
    await until(() => suite.service.model.plans.get(plan.id).payload.plan.summary?.maxDepthM === trimix.summary.maxDepthM, "the summary stored", 60000);
    await context.close();

    // A restart whose first run fails: the stored summary is shown, the profile is "not computed yet".
    suite.service.fail(PLAN_DIVE, { status: 500, body: { error: { code: "engine_failed", message: "The engine is restarting." } } }, 1);
    ({ page, context, errors } = await openSignedIn(owner, `/plans/${plan.id}`));
    const pending = page.locator(".overview-view__pending", { hasText: "Not computed yet" });
    await pending.waitFor({ timeout: 60000 });
    assert.equal(await page.locator(".profile-chart").count(), 0);
    assert.equal(await page.getByText("Demo", { exact: true }).count(), 0);
    // Its review opened on the stored results: the figures are the stored summary's.
    assert.match(await page.locator('.key-figure[data-figure="max-depth"]').textContent(), /60\.0/);
    writeScreenshot("stored plan not computed yet 1400", await page.screenshot());
    await pending.getByRole("button", { name: "Run plan" }).click();
    await page.getByRole("img", { name: /^Dive profile\. Max depth 60\.0 m/ }).waitFor({ timeout: 60000 });
    writeScreenshot("stored plan run again 1400", await page.screenshot());
    assert.deepEqual(errors, []);
    await context.close();
  });
});
