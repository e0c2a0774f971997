// The planner's screens as a new user meets them in Debian's Chromium, in the application itself
// against the fake service and the real engine: Finalize lists the planned dive's own warnings and
// one item per scenario with criticals whichever scenario the review focused (and without the
// review ever being opened). Screenshots go to BENTHORIX_E2E_OUT.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { engineSuite } from "../test/engine-suite.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";
import { accountUser, seededSessionScript } from "../test/session.mjs";

async function until(check, what, timeoutMs = 90000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

describe("planner screens in Chromium", { timeout: 600000 }, () => {
  const suite = engineSuite({ distDir: process.env.BENTHORIX_WEB_DIST });
  let service;
  let browser;

  before(() => {
    ({ service, browser } = suite);
  });

  function account(email) {
    const { user, token } = service.model.seedSession(accountUser({ firstName: "Ann", lastName: "Owner", email }));
    service.model.users.set(user.id, accountUser(user));
    return { user: accountUser(user), token };
  }

  /** A reference plan stored on the service in the application's own payload form. */
  async function servePlan(ownerId, name, kind = "trimix", depthM = undefined) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(`${service.origin}/__test/finalize.html`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    const payload = await page.evaluate(([kind, name, depthM]) => window.benthorixPayloads.payload(kind, { name }, depthM ?? undefined), [kind, name, depthM ?? null]);
    await context.close();
    return service.model.addPlan({ ownerId, name, payload });
  }

  async function openApp(session, path, viewport = { width: 1400, height: 900 }) {
    const context = await browser.newContext({ viewport });
    await context.addInitScript(seededSessionScript(session.token, session.user));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`${service.origin}${path}`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    await page.locator(".boot-veil").waitFor({ state: "detached" });
    await page.locator(".planner-page").first().waitFor({ timeout: 60000 });
    return { context, page, errors };
  }

  /** The whole page: the frame scrolls inside, so the window is made as tall as the content. */
  async function wholePage(page, name, viewport) {
    const height = await page.evaluate(() => Math.max(...[...document.querySelectorAll("[data-frame-main], .planner-page")].map((element) => element.scrollHeight), 0));
    await page.setViewportSize({ width: viewport.width, height: Math.min(4000, Math.max(viewport.height, height + 160)) });
    writeScreenshot(name, await page.screenshot());
    await page.setViewportSize(viewport);
  }

  const step = (page, name) => page.getByRole("navigation", { name: "Planner steps" }).getByRole("button", { name, exact: true });
  const finalizeButton = (page) => page.getByRole("button", { name: "Finalize plan", exact: true });

  it("lists the trimix plan's own criticals and every scenario's on Finalize, with a lost-gas scenario focused", async () => {
    const viewport = { width: 1400, height: 900 };
    const owner = account("ann-trimix@example.org");
    const served = await servePlan(owner.user.id, "Trimix 60 m");
    const { context, page, errors } = await openApp(owner, `/plans/${served.id}`, viewport);

    await step(page, "Review").click();
    const trigger = page.locator(".scenario-bar__trigger");
    await until(async () => (await trigger.count()) > 0 && (await trigger.isEnabled()), "the scenarios planned");
    await trigger.click();
    await page.getByRole("radiogroup", { name: "Scenario view" }).getByRole("radio", { name: /^✓?Without any deco gas/ }).click();
    await page.locator(".scenario-identity, .scenario-rail").getByText("Without any deco gas").first().waitFor();

    await step(page, "Finalize").click();
    await page.getByRole("heading", { name: "Finalize Plan" }).waitFor();
    // The planned dive's own critical item stays, whatever the review focused.
    const own = page.getByRole("checkbox", { name: /^Acknowledge: Switching to 100% at 6 m/ });
    await own.waitFor({ timeout: 90000 });
    // One item per scenario with criticals: the lost-gas plans and the overruns with theirs.
    const items = page.getByRole("checkbox", { name: /^Acknowledge: .*: \d+ critical warnings?$/ });
    await until(async () => (await items.count()) >= 2, "one item per scenario with criticals");
    const section = page.locator(".finalize-warnings");
    const messages = await section.locator(".warning-item--error .warning-item__message").allTextContents();
    assert.ok(messages.some((text) => /^Without any deco gas: \d+ critical warnings?$/.test(text)), messages.join("\n"));
    assert.ok(messages.some((text) => /^Without 50%: \d+ critical warnings?$/.test(text)));
    assert.equal(await section.locator(".finalize-warnings__title").textContent().then((text) => Number(/^This plan has (\d+) critical/.exec(text)?.[1])), messages.length);
    await wholePage(page, "finalize step of the trimix plan with a scenario focused", viewport);

    const finalize = finalizeButton(page);
    await own.check();
    await page.getByRole("checkbox", { name: /^I have read / }).check();
    assert.equal(await finalize.isDisabled(), true, "the scenarios are still open");
    for (const item of await items.all()) await item.check();
    await until(async () => await finalize.isEnabled(), "finalizing allowed once every item is acknowledged");

    // Each scenario item focuses its scenario in the review.
    await section.locator(".warning-item").filter({ has: page.locator(".warning-item__message", { hasText: /^Without 50%: / }) }).getByRole("button", { name: "Show in Review" }).click();
    await page.locator(".scenario-bar__trigger").getByText(/Without 50%/).waitFor();
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("asks for the rebreather plan's bailout criticals on Finalize though the bailout was never opened", async () => {
    const viewport = { width: 1400, height: 900 };
    const owner = account("ann-ccr@example.org");
    const served = await servePlan(owner.user.id, "Rebreather 80 m", "ccr");
    const { context, page, errors } = await openApp(owner, `/plans/${served.id}`, viewport);

    await step(page, "Finalize").click();
    await page.getByRole("heading", { name: "Finalize Plan" }).waitFor();
    const bailout = page.getByRole("checkbox", { name: /^Acknowledge: Bailout · All bailout gases · 80 m @ \d+ min: \d+ critical warnings?$/ });
    await bailout.first().waitFor({ timeout: 120000 });
    const label = await bailout.first().getAttribute("aria-label");
    assert.match(await page.locator(".finalize-warnings__title").textContent(), /^This plan has \d+ critical warnings?/);
    await wholePage(page, "finalize step of the rebreather plan with its bailout never opened", viewport);

    const finalize = finalizeButton(page);
    await page.getByRole("checkbox", { name: /^I have read / }).check();
    assert.equal(await finalize.isDisabled(), true, "the bailout's criticals are still open");
    for (const item of await page.getByRole("checkbox", { name: /^Acknowledge: / }).all()) await item.check();
    await until(async () => await finalize.isEnabled(), "finalizing allowed");

    await page.locator(".warning-item", { hasText: label.replace(/^Acknowledge: /, "") }).getByRole("button", { name: "Show in Review" }).first().click();
    await page.locator(".scenario-bar__trigger").getByText(/All bailout gases/).waitFor();
    assert.deepEqual(errors, []);
    await context.close();
  });
});
