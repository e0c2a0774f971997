// The planner's screens as a new user meets them in Debian's Chromium, in the application itself
// against the fake service and the real engine: Finalize lists the planned dive's own warnings and
// one item per scenario with criticals whichever scenario the review focused (and without the
// review ever being opened); the gas dialog refuses a text it calls invalid; the profile fields
// refuse a text that is not a number and say what they clamped; the engine's refusal of a depth is
// said at the field and in the Review step's place. Screenshots go to BENTHORIX_E2E_OUT.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { engineSuite } from "../test/engine-suite.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";
import { accountUser } from "../test/session.mjs";
import { openPlannerPage, wholePage } from "../test/planner-page.mjs";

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

  const openApp = (session, path, viewport) => openPlannerPage(browser, service.origin, session, path, viewport);

  const step = (page, name) => page.getByRole("navigation", { name: "Planner steps" }).getByRole("button", { name, exact: true });
  const finalizeButton = (page) => page.getByRole("button", { name: "Finalize plan", exact: true });

  async function openSection(page, tab) {
    await step(page, "Plan").click();
    await page.getByRole("tab", { name: tab, exact: true }).click();
  }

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

  it("never stores a gas the dialog called invalid", async () => {
    const viewport = { width: 1400, height: 900 };
    const owner = account("ann-gas@example.org");
    const served = await servePlan(owner.user.id, "Trimix 60 m");
    const { context, page, errors } = await openApp(owner, `/plans/${served.id}`, viewport);
    await openSection(page, "Gases");
    await page.getByRole("button", { name: "Edit Trimix 18/45" }).click();
    const dialog = page.getByRole("dialog");
    const oxygen = dialog.getByLabel("Oxygen", { exact: true });
    const save = dialog.getByRole("button", { name: "Save", exact: true });
    const next = dialog.getByRole("button", { name: "Cylinder & Role →" });

    await oxygen.click();
    await oxygen.press("Control+A");
    await oxygen.pressSequentially("2x1");
    await dialog.getByText("Enter a number").waitFor();
    await dialog.getByLabel("Helium", { exact: true }).click();
    assert.equal(await oxygen.inputValue(), "2x1", "the refused text stays with its message");
    assert.equal(await save.isDisabled(), true);
    assert.equal(await next.isDisabled(), true);
    // The mix line never shows the leading digit as the mix.
    assert.match(await dialog.locator(".wizard-mix").textContent(), /^TMX 18\/45 /);
    writeScreenshot("gas dialog refusing 2x1", await page.screenshot());

    await oxygen.fill("150");
    await dialog.getByLabel("Helium", { exact: true }).click();
    assert.equal(await oxygen.inputValue(), "150", "an out-of-range oxygen is never silently 100 %");
    await dialog.getByText("Enter 0–100 %").waitFor();
    assert.equal(await save.isDisabled(), true);

    // A name that only stated the old mix follows the new one.
    await oxygen.fill("21");
    await until(async () => await save.isEnabled(), "a valid mix can be saved");
    await save.click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("article", { name: "TMX 21/45" }).waitFor();
    assert.equal(await page.getByRole("article", { name: "Trimix 18/45" }).count(), 0);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("gives each fact one severity: the oxygen card takes the engine's, and the loop's oxygen block names oxygen", async () => {
    const viewport = { width: 1400, height: 900 };
    const owner = account("ann-severity@example.org");
    const trimix = await servePlan(owner.user.id, "Trimix 60 m");
    const ccr = await servePlan(owner.user.id, "Rebreather 80 m", "ccr");
    const { context, page, errors } = await openApp(owner, `/plans/${trimix.id}`, viewport);
    await openSection(page, "Gases");
    const oxygen = page.getByRole("article", { name: "Oxygen" });
    await oxygen.locator(".gas-advisory").first().waitFor({ timeout: 60000 });
    const classes = await oxygen.locator(".gas-advisory").evaluateAll((items) => items.map((item) => item.className));
    assert.ok(classes.length > 0 && classes.every((name) => name.endsWith("gas-advisory--error")), classes.join(", "));

    await page.goto(`${service.origin}/plans/${ccr.id}`);
    await page.locator(".planner-page").first().waitFor();
    await openSection(page, "Gases");
    const loopOxygen = page.getByRole("article", { name: "O₂" });
    await loopOxygen.getByRole("region", { name: "Oxygen loop" }).waitFor();
    assert.equal(await loopOxygen.getByRole("region", { name: "Diluent loop" }).count(), 0);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("starts a new plan with the last plan's gases whole, its GF labelled by its preset, and a bailout stage on a stage cylinder", async () => {
    const viewport = { width: 1400, height: 900 };
    const owner = account("ann-defaults@example.org");
    const trimix = await servePlan(owner.user.id, "Trimix 60 m");
    const { context, page, errors } = await openApp(owner, `/plans/${trimix.id}`, viewport);
    async function newPlan(name, rebreather = false) {
      const create = page.getByRole("button", { name: "New plan", exact: true });
      if (!(await create.first().isVisible())) await page.getByRole("button", { name: "Plans", exact: true }).click();
      await create.first().click();
      const details = page.getByRole("dialog", { name: "New Dive Plan" });
      await details.getByLabel("Dive Name").fill(name);
      if (rebreather) await details.getByText("Rebreather (CCR)").click();
      await details.getByRole("button", { name: "Next →" }).click();
      await page.getByRole("dialog", { name: "Invite your team" }).getByRole("button", { name: "Create plan →" }).click();
      await page.getByRole("heading", { name }).first().waitFor();
    }

    await newPlan("Second trimix");
    await openSection(page, "Gases");
    await until(async () => (await page.locator(".gas-card__name").count()) === 3, "the last plan's three gases");
    assert.deepEqual(await page.locator(".gas-card__name").allTextContents(), ["Trimix 18/45", "Nitrox 50", "Oxygen"]);
    await page.getByRole("tab", { name: "Decompression", exact: true }).click();
    assert.equal(await page.getByRole("button", { name: /^Moderate/ }).getAttribute("aria-pressed"), "true");
    assert.equal(await page.getByText("Custom", { exact: true }).count(), 0);

    await newPlan("First rebreather", true);
    await openSection(page, "Gases");
    await page.getByRole("button", { name: "Add gas mix" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("button", { name: "Cylinder & Role →" }).click();
    await dialog.getByRole("radiogroup", { name: "Mount" }).getByRole("radio", { name: "Stage Tank" }).click();
    assert.equal(await dialog.getByLabel("Cylinder Size").inputValue(), "11.1");
    assert.equal(await dialog.getByLabel("Working Pressure").inputValue(), "207");
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("starts every warning a diver reads with a capital, and the ICD note reads as a sentence", async () => {
    const viewport = { width: 1400, height: 900 };
    const owner = account("ann-texts@example.org");
    const air = await servePlan(owner.user.id, "Air 45 m", "air");
    const { context, page, errors } = await openApp(owner, `/plans/${air.id}`, viewport);
    await step(page, "Finalize").click();
    const messages = page.locator(".finalize-warnings .warning-item__message");
    await page.locator(".finalize-warnings").getByText(/^Air runs out before the dive ends/).first().waitFor({ timeout: 90000 });
    for (const text of await messages.allTextContents()) assert.match(text, /^[^a-z]/, text);
    await step(page, "Review").click();
    await page.getByRole("tab", { name: "Gas Consumption", exact: true }).click();
    await page.getByText("Air runs out before the end of the dive.").waitFor({ timeout: 60000 });

    const trimix = await servePlan(owner.user.id, "Trimix 60 m");
    await page.goto(`${service.origin}/plans/${trimix.id}`);
    await page.locator(".planner-page").first().waitFor();
    await openSection(page, "ICD Safety");
    await page.getByText("At 0 m every dive is checked, however shallow.").waitFor();
    assert.equal(await page.getByText("0 checks every dive.").count(), 0);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("refuses a depth that is not a number, and says what it clamped", async () => {
    const viewport = { width: 1400, height: 900 };
    const owner = account("ann-profile@example.org");
    const served = await servePlan(owner.user.id, "Trimix 60 m");
    const { context, page, errors } = await openApp(owner, `/plans/${served.id}`, viewport);
    await openSection(page, "Profile");
    const depth = page.getByLabel("Depth", { exact: true });
    const time = page.getByLabel("Bottom Time", { exact: true });
    const label = page.getByLabel("Label (optional)");

    await depth.click();
    await depth.press("Control+A");
    await depth.pressSequentially("4a5");
    await page.getByText("Enter a depth").waitFor();
    await label.click();
    assert.equal(await depth.inputValue(), "60", "the stored depth is kept, not its leading digit");
    await page.getByText("“4a5” is not a number. Kept 60 m.").waitFor();
    writeScreenshot("profile fields refusing 4a5", await page.screenshot());

    await depth.fill("-10");
    await time.fill("-5");
    await label.click();
    assert.equal(await depth.inputValue(), "1");
    assert.equal(await time.inputValue(), "0");
    await page.getByText("Depth must be at least 1 m. Using 1 m.").waitFor();
    await page.getByText("Bottom time cannot be negative. Using 0 min.").waitFor();
    writeScreenshot("profile fields refusing -10", await page.screenshot());

    // A depth past the engine's bounds: the engine's own words at the field and on the Plan step.
    await depth.fill("400");
    await label.click();
    const refusal = /^Level 1 depth must be more than 0 m and at most 300 m\. It is 400.0 m\.$/;
    await page.locator(".field__error").filter({ hasText: refusal }).waitFor({ timeout: 90000 });
    await page.locator(".planner-block-reason").getByText(refusal).waitFor();
    writeScreenshot("profile field with the engine refusing 400 m", await page.screenshot());
    assert.deepEqual(errors, []);
    await context.close();
  });
});
