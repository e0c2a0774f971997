// The Finalize step in Debian's Chromium, in the application itself against the fake service and
// the real engine, as a new user would meet it: a course plan owned by an instructor and opened by
// an enrolled diver at "/plans/{server id}", the diver's "reviewed" mark reaching the owner, the
// owner's sign-off reaching the service; the report and the PDF from the step; and screenshots of
// the warnings dialog, the step, the step without a schedule, the Settings tab and the series card.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { engineSuite } from "../test/engine-suite.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";
import { accountUser } from "../test/session.mjs";
import { openPlannerPage, wholePage } from "../test/planner-page.mjs";

const day = (offset) => {
  const date = new Date(Date.now() + offset * 86_400_000);
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")}`;
};

async function until(check, what, timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

describe("Finalize step in Chromium", { timeout: 420000 }, () => {
  const suite = engineSuite({ distDir: process.env.BENTHORIX_WEB_DIST });
  let service;
  let browser;
  const dir = mkdtempSync(join(tmpdir(), "benthorix-finalize-e2e-"));

  before(() => {
    ({ service, browser } = suite);
  });

  after(() => {
    rmSync(dir, { recursive: true, force: true });
  });

  function account(fields) {
    const { user, token } = service.model.seedSession(accountUser(fields));
    service.model.users.set(user.id, accountUser(user));
    return { user: accountUser(user), token };
  }

  /** A plan stored on the service in the application's own payload form. */
  async function servePlan(ownerId, name, meta, fields = {}, depthM = undefined, kind = "trimix") {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(`${service.origin}/__test/finalize.html`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    const payload = await page.evaluate(([kind, meta, depthM]) => window.benthorixPayloads.payload(kind, meta, depthM ?? undefined), [kind, { name, ...meta }, depthM ?? null]);
    await context.close();
    return service.model.addPlan({ ownerId, name, payload, ...fields });
  }

  const openApp = (session, path, viewport) => openPlannerPage(browser, service.origin, session, path, viewport, { acceptDownloads: true });

  const step = (page, name) => page.getByRole("navigation", { name: "Planner steps" }).getByRole("button", { name, exact: true });

  async function openFinalize(page) {
    await step(page, "Finalize").click();
    await page.getByRole("heading", { name: "Finalize Plan" }).waitFor();
  }

  /** Waits for the engine's answer, which brings the critical item of the oxygen switch. */
  async function waitForWarnings(page) {
    await page.getByText(/^Switching to 100% at 6 m/).first().waitFor({ timeout: 90000 });
  }

  it("signs off a course plan: the diver marks it reviewed, the owner sees it, acknowledges and finalizes", async () => {
    const instructor = account({ firstName: "Ines", lastName: "Instructor", email: "ines@example.org" });
    const diver = account({ firstName: "Dan", lastName: "Diver", email: "dan@example.org" });
    const served = await servePlan(
      instructor.user.id,
      "Course dive 2",
      { date: day(3), time: "09:00", location: "Dahab" },
      { courseId: "course-tmx", courseName: "Normoxic Trimix", courseSequence: 2, members: { [diver.user.id]: "diver" } },
    );

    const member = await openApp(diver, `/plans/${served.id}`);
    await openFinalize(member.page);
    await member.page.getByText("Review the dive as configured, then mark yourself ready").waitFor();
    assert.equal(await member.page.getByLabel("Plan Name").count(), 0, "a member reads the name");
    await waitForWarnings(member.page);
    assert.equal(await member.page.getByRole("checkbox").count(), 0, "only the owner acknowledges");
    const mark = member.page.getByRole("button", { name: "Mark as Reviewed" });
    await until(async () => await mark.isEnabled(), "the diver's plan computed");
    await mark.click();
    await member.page.getByRole("button", { name: "Ready · Tap to withdraw" }).waitFor();
    assert.match(served.readiness[diver.user.id], /^\d{4}-\d\d-\d\dT/);
    assert.deepEqual(member.errors, []);

    const owner = await openApp(instructor, `/plans/${served.id}`);
    await openFinalize(owner.page);
    await owner.page.getByText("Name it, note the conditions, then finalize the dive plan for your team").waitFor();
    const readiness = owner.page.locator(".team-readiness");
    await readiness.getByText("Team Readiness").waitFor();
    await until(async () => (await readiness.locator(".team-readiness__row").count()) === 2, "two readiness rows");
    const rows = await readiness.locator(".team-readiness__row").allTextContents();
    assert.equal(rows[0], "Ines InstructorYouOwnerAwaiting review");
    assert.match(rows[1], /^Dan DiverDiverReady · \d+ \w{3}, \d\d:\d\d$/);

    await waitForWarnings(owner.page);
    const finalize = owner.page.getByRole("button", { name: "Finalize plan" });
    assert.equal(await finalize.isDisabled(), true);
    await owner.page.getByText("Acknowledge the open warnings above to finalize this plan").waitFor();
    await owner.page.getByRole("checkbox", { name: /^Acknowledge: Switching to 100% at 6 m/ }).check();
    assert.equal(await finalize.isDisabled(), true, "the advisories are still open");
    await owner.page.getByRole("checkbox", { name: /^I have read (this advisory|these \d+ advisories)$/ }).check();
    // Each scenario whose own plan carries critical warnings is one more item to acknowledge.
    const scenarioItems = owner.page.getByRole("checkbox", { name: /^Acknowledge: .*: \d+ critical warnings?$/ });
    await until(async () => (await scenarioItems.count()) > 0, "the scenarios' items");
    assert.equal(await finalize.isDisabled(), true, "the scenarios are still open");
    for (const item of await scenarioItems.all()) await item.check();
    await until(async () => await finalize.isEnabled(), "finalizing allowed");
    await owner.page.getByLabel("Plan Name").fill("   Course dive 2, Dahab   ");
    await finalize.click();
    await owner.page.getByRole("button", { name: "Unfinalize" }).waitFor();
    await until(() => served.status === "finalized" && served.name === "Course dive 2, Dahab", "the service holds the sign-off");
    await owner.page.getByText("Finalized", { exact: true }).first().waitFor();
    assert.deepEqual(owner.errors, []);
    await member.context.close();
    await owner.context.close();
  });

  it("opens the report and downloads the PDF from the Finalize step", async () => {
    const ann = account({ firstName: "Ann", lastName: "Owner", email: "ann@example.org" });
    const served = await servePlan(ann.user.id, "Wreck: Zenobia / stern", { date: day(2), time: "08:30", location: "Larnaca" });
    const { context, page, errors } = await openApp(ann, `/plans/${served.id}`);
    const logs = [];
    page.on("console", (message) => logs.push(message.text()));
    await openFinalize(page);
    const view = page.getByRole("button", { name: "View report" });
    const exportPdf = page.getByRole("button", { name: "Export PDF" });
    await until(async () => (await view.isEnabled()) && (await exportPdf.isEnabled()), "the plan computed");

    await view.click();
    const report = page.getByRole("dialog", { name: "Dive plan report" });
    await report.getByText("Decompression Schedule").first().waitFor({ timeout: 60000 });
    assert.equal(await report.locator(".report-toolbar__name").textContent(), "Wreck: Zenobia / stern");
    writeScreenshot("finalize step report opened", await page.screenshot());
    await report.getByRole("button", { name: "Close" }).click();
    await report.waitFor({ state: "detached" });

    const [download] = await Promise.all([page.waitForEvent("download", { timeout: 120000 }), exportPdf.click()]);
    assert.equal(download.suggestedFilename(), "Wreck Zenobia stern - Benthorix.pdf");
    const file = join(dir, "finalize.pdf");
    await download.saveAs(file);
    assert.equal(readFileSync(file).subarray(0, 5).toString(), "%PDF-");
    assert.match(execFileSync("pdftotext", [file, "-"], { encoding: "utf8" }), /Zenobia/);
    await page.getByRole("button", { name: "Export PDF" }).waitFor();
    assert.equal(await page.getByText("Could not generate the PDF. Try again.").count(), 0);
    assert.deepEqual(logs.filter((line) => line.includes("PDF worker fallback")), []);
    assert.deepEqual(errors, []);
    await context.close();
  });

  for (const width of [375, 1400]) {
    it(`screens at ${width} px: warnings, the step with its acknowledgements and team, no schedule, settings, series`, async () => {
      const viewport = { width, height: width === 375 ? 800 : 900 };
      const owner = account({ firstName: "Ines", lastName: "Instructor", email: `ines-${width}@example.org` });
      const diver = account({ firstName: "Dan", lastName: "Diver", email: `dan-${width}@example.org` });
      const course = await servePlan(owner.user.id, "Course dive 3", { date: day(4), time: "09:00", location: "Dahab" }, { members: { [diver.user.id]: "diver" } });
      course.readiness[diver.user.id] = new Date().toISOString();
      const deep = await servePlan(owner.user.id, "Too deep", { date: day(5) }, {}, 400);
      await servePlan(owner.user.id, "Morning dive", { date: day(6), time: "08:00", location: "Gozo" });
      const second = await servePlan(owner.user.id, "Afternoon dive", { date: day(6), time: "14:30", location: "Gozo" });

      const { context, page, errors } = await openApp(owner, `/plans/${course.id}`, viewport);
      await openFinalize(page);
      await waitForWarnings(page);
      await page.locator(".team-readiness").getByText("Ready").first().waitFor();
      await page.getByRole("checkbox", { name: /^Acknowledge: Switching to 100% at 6 m/ }).check();
      await wholePage(page, `finalize step with acknowledgements and team at ${width}`, viewport);

      await page.getByRole("button", { name: /Open the warnings list$/ }).click();
      const dialog = page.getByRole("dialog", { name: "Dive Warnings" });
      await dialog.getByRole("heading", { name: "Must fix · 1" }).waitFor();
      writeScreenshot(`warnings dialog at ${width}`, await page.screenshot());
      await dialog.getByRole("button", { name: "Close" }).click();

      await step(page, "Review").click();
      const tabs = page.getByRole("tablist", { name: "Review views" });
      if (width === 375) {
        await tabs.getByRole("tab", { name: "More" }).click();
        await page.getByRole("option", { name: "Settings" }).click();
      } else {
        await tabs.getByRole("tab", { name: "Settings" }).click();
      }
      await page.getByRole("table", { name: "Gas Mixes" }).waitFor();
      // The algorithm group's first row names the model under a label of its own.
      const model = page.locator('.settings-view section[aria-label="Algorithm"] .settings-group__row').first();
      assert.equal(await model.locator("dt").textContent(), "Model");
      assert.match((await model.locator("dd").textContent()) ?? "", /\S/);
      await wholePage(page, `settings tab at ${width}`, viewport);

      // A plan that no gas of it can be breathed on never leaves the Plan step: Finalize stays
      // disabled with the gating's reason (the step's own refusal is covered by the unit tests).
      await page.goto(`${service.origin}/plans/${deep.id}`);
      await page.locator(".planner-page").first().waitFor();
      await page.waitForFunction(() => {
        const button = [...document.querySelectorAll('nav[aria-label="Planner steps"] button')].find((b) => b.textContent === "Finalize");
        return button?.disabled === true && (button.title ?? "").trim() !== "";
      }, null, { timeout: 90000 });
      await page.waitForTimeout(1000);
      assert.equal(await step(page, "Finalize").isDisabled(), true);
      await wholePage(page, `finalize step blocked without a schedule at ${width}`, viewport);

      await page.goto(`${service.origin}/plans/${second.id}`);
      await page.locator(".planner-page").first().waitFor();
      await step(page, "Review").click();
      if (width === 375) await page.getByRole("tablist", { name: "Review views" }).getByRole("tab", { name: "Graph" }).click();
      const card = page.locator(".series-card");
      await card.getByText("This dive follows 1 earlier dive. Tissue loading and O₂ exposure carry over across the surface intervals below.").waitFor({ timeout: 90000 });
      await card.scrollIntoViewIfNeeded();
      writeScreenshot(`series card of a second dive at ${width}`, await card.screenshot());
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});
