// The planner in the application itself in Debian's Chromium, as a new user meets it: the reference
// trimix dive created and entered through the Plan step, planned by the real engine behind the fake
// service, its schedule equal to `benthorix-cli plan_dive`'s; and a course dive opened by its server
// id, showing a member the instructor's settings read-only. BENTHORIX_CLI_BIN, BENTHORIX_WEB_DIST,
// BENTHORIX_TEST_PAGES and BENTHORIX_CHROMIUM name the parts; screenshots go to BENTHORIX_E2E_OUT.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, it } from "node:test";

import { advancedStopRows, cliPlanDive, engineStopRows } from "../test/engine-stops.mjs";
import { engineSuite } from "../test/engine-suite.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";
import { accountUser, seededSessionScript } from "../test/session.mjs";
import { until } from "../test/until.mjs";

const summary = JSON.parse(readFileSync(new URL("../test/engine-answers/plan_dive.trimix_60m_20min.json", import.meta.url), "utf8")).data.summary;

describe("the planner in the application in Chromium", { timeout: 300000 }, () => {
  const suite = engineSuite({ distDir: process.env.BENTHORIX_WEB_DIST });

  function seedAccount(fields) {
    const { user, token } = suite.service.model.seedSession(accountUser(fields));
    suite.service.model.users.set(user.id, accountUser(user));
    return { user: accountUser(user), token };
  }

  async function openSignedIn({ user, token }, path, width) {
    const context = await suite.browser.newContext({ viewport: { width, height: width < 768 ? 812 : 900 } });
    await context.addInitScript(seededSessionScript(token, user));
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`${suite.service.origin}${path}`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    await page.locator(".boot-veil").waitFor({ state: "detached" });
    return { page, context, errors };
  }

  // The review has a schedule once the engine answered and nothing is computing.
  const scheduled = (page) => page.locator(".review-panel .schedule-table").waitFor({ timeout: 60000 });

  async function presetScreenshots(page, name) {
    for (const [preset, label] of [["advanced", "Advanced"], ["slate", "Slate"], ["basic", "Basic"]]) {
      await page.getByRole("radio", { name: label }).click();
      await page.waitForSelector(`.schedule-table--${preset}`);
      writeScreenshot(`${name} ${preset}`, await page.screenshot({ fullPage: true }));
    }
  }

  // One gas through the gas dialog: composition, then on through its steps to the end.
  async function enterGas(page, { edit, o2, he = 0, switchDepth, name }) {
    await page.getByRole("button", { name: edit ? `Edit ${edit}` : "Add gas mix" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.waitFor();
    await dialog.getByLabel("Oxygen", { exact: true }).fill(String(o2));
    await dialog.getByLabel("Helium", { exact: true }).fill(String(he));
    await dialog.getByRole("button", { name: "Cylinder & Role →" }).click();
    await dialog.getByRole("button", { name: "Next →" }).click();
    if (switchDepth !== undefined) await dialog.getByLabel("Switch Depth · Optional").fill(String(switchDepth));
    await dialog.getByRole("button", { name: "Next →" }).click();
    await dialog.getByLabel("Mix Name").fill(name);
    await dialog.getByRole("button", { name: "Next →" }).click();
    await dialog.getByRole("button", { name: edit ? "Save" : "Add gas", exact: true }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("article", { name }).waitFor();
  }

  it("plans the reference trimix dive a new user enters through the Plan step, with the engine's own stops", async () => {
    const account = seedAccount({ email: "new-diver@x.io", firstName: "Nora", lastName: "Diver" });
    const { page, context, errors } = await openSignedIn(account, "/plans", 1400);
    await page.getByText("No plans yet.").waitFor();
    await page.getByRole("complementary", { name: "Plans" }).getByRole("button", { name: "New plan" }).click();
    const details = page.getByRole("dialog", { name: "New Dive Plan" });
    await details.getByLabel("Dive Name").fill("Trimix 60 m");
    await details.getByRole("button", { name: "Next →" }).click();
    await page.getByRole("dialog", { name: "Invite your team" }).getByRole("button", { name: "Create plan →" }).click();
    await page.locator(".page-header__title", { hasText: "Trimix 60 m" }).waitFor();

    await page.getByLabel("Depth", { exact: true }).fill("60");
    await page.getByLabel("Bottom Time", { exact: true }).fill("20");
    // Air alone does not cover 60 m: the engine's gas-set check holds the plan out of its review,
    // and the blocked steps look unavailable.
    const steps = page.getByRole("navigation", { name: "Planner steps" });
    const review = steps.getByRole("button", { name: "Review" });
    await until(() => review.isDisabled(), "the Review step held back");
    assert.equal(await steps.getByRole("button", { name: "Finalize" }).isDisabled(), true);
    assert.ok((await review.getAttribute("title"))?.length > 0, "the step says why");
    assert.equal(await review.evaluate((button) => getComputedStyle(button).opacity), "0.45");
    writeScreenshot("new user steps held back 1400", await page.screenshot());
    await page.getByRole("tab", { name: "Gases" }).click();
    await enterGas(page, { edit: "Air", o2: 18, he: 45, name: "Trimix 18/45" });
    await enterGas(page, { o2: 50, switchDepth: 21, name: "Nitrox 50" });
    await enterGas(page, { o2: 100, switchDepth: 6, name: "Oxygen" });
    await page.getByRole("tab", { name: "Deco" }).click();
    await page.getByLabel("GF Low").fill("30");
    await page.getByLabel("GF High").fill("80");
    await page.getByLabel("GF High").press("Tab");

    await until(async () => !(await review.isDisabled()), "the Review step open");
    await review.click();
    await page.getByRole("tab", { name: "Schedule" }).click();
    await page.getByRole("radio", { name: "Advanced" }).click();
    await scheduled(page);
    // The re-plan after the last edit goes out a quiet time after it, and an earlier edit's answer
    // can be on screen by then: wait for the request that carries the oxygen and the gradient
    // factors, then for its answer.
    const lastPlanRequest = () => suite.service.requestsTo("/api/engine/plan_dive", "POST").at(-1)?.body;
    await until(() => {
      const input = lastPlanRequest()?.input;
      return input?.gases.length === 3 && input.config.gfHigh === 0.8;
    }, "the plan of the last edit asked for", 60000);
    await until(async () => !(await page.getByText("Computing dive plan…").count()), "the plan computed", 60000);

    const forwarded = lastPlanRequest();
    const { levels, gases, config } = forwarded.input;
    assert.deepEqual(levels, [{ depthM: 60, bottomTimeMin: 20 }]);
    assert.deepEqual(gases.map((gas) => [gas.o2Percent, gas.hePercent, gas.useType, gas.switchDepthM]), [
      [18, 45, "BottomGas", null],
      [50, 0, "DecoGas", 21],
      [100, 0, "DecoGas", 6],
    ]);
    assert.deepEqual([config.gfLow, config.gfHigh], [0.3, 0.8]);
    const printed = await cliPlanDive(forwarded);
    const stops = await advancedStopRows(page);
    assert.deepEqual(stops, engineStopRows(printed.steps));
    assert.ok(stops.some(([depth, , , gas]) => depth === "21" && gas === "OC 50%"), "a stop at 21 m on EAN50");
    assert.ok(stops.some(([depth, , , gas]) => depth === "6" && gas === "OC 100%"), "a stop at 6 m on oxygen");
    await presetScreenshots(page, "new user reference dive 1400");
    // The oxygen switch's error sits on the switch and the stop on oxygen, not on the ascent before it.
    await page.getByRole("radio", { name: "Advanced" }).click();
    const oxygenStop = page.locator(".review-panel .schedule-table tbody tr", { hasText: "OC 100%" }).first();
    await oxygenStop.scrollIntoViewIfNeeded();
    writeScreenshot("new user reference dive 1400 advanced oxygen switch", await page.screenshot());
    assert.deepEqual(errors, []);

    // The plan reached the service; the same diver on a phone opens it by its server id.
    const serverPlan = await (async () => {
      let found;
      await until(() => (found = [...suite.service.model.plans.values()].find((plan) => plan.ownerId === account.user.id && plan.name === "Trimix 60 m")), "the plan reached the service");
      return found;
    })();
    await context.close();
    const phone = await openSignedIn(account, `/plans/${serverPlan.id}`, 375);
    await phone.page.locator(".page-header__title", { hasText: "Trimix 60 m" }).waitFor();
    if (await phone.page.getByRole("button", { name: "Review plan" }).count()) await phone.page.getByRole("button", { name: "Review plan" }).click();
    await phone.page.getByRole("tab", { name: "Schedule" }).click();
    await phone.page.getByRole("radio", { name: "Advanced" }).click();
    await scheduled(phone.page);
    assert.deepEqual(await advancedStopRows(phone.page), stops);
    await presetScreenshots(phone.page, "new user reference dive 375");
    assert.deepEqual(phone.errors, []);
    await phone.context.close();
  });

  for (const width of [375, 1400]) {
    it(`shows a course member the instructor's levels, stop settings and ICD rows read-only at ${width} px`, async (t) => {
      const instructor = seedAccount({ email: `instructor-${width}@x.io`, firstName: "Ivo", lastName: "Teach" });
      const student = seedAccount({ email: `student-${width}@x.io`, firstName: "Sam", lastName: "Learner" });
      // The stored payload of the reference dive, as the planner writes it.
      const builder = await suite.browser.newContext();
      const scratch = await builder.newPage();
      await scratch.goto(`${suite.service.origin}/__test/planner.html?fixture=course`);
      await scratch.waitForFunction(() => document.documentElement.dataset.ready === "true");
      const payload = await scratch.evaluate((s) => window.benthorixPlanner.payloadFor({ name: "Cave course dive 1" }, s, "trimix"), summary);
      await builder.close();
      const plan = suite.service.model.addPlan({
        ownerId: instructor.user.id,
        name: "Cave course dive 1",
        payload,
        members: { [student.user.id]: "diver" },
        courseId: `course-${width}`,
        courseName: "Cave Diver Level 1",
        courseSequence: 1,
      });

      const { page, context, errors } = await openSignedIn(student, `/plans/${plan.id}`, width);
      await page.locator(".page-header__title", { hasText: "Cave course dive 1" }).waitFor();
      if (await page.getByRole("navigation", { name: "Planner steps" }).getByRole("button", { name: "Plan", exact: true }).count()) {
        await page.getByRole("navigation", { name: "Planner steps" }).getByRole("button", { name: "Plan", exact: true }).click();
      }
      await page.getByText("Set by your instructor").first().waitFor();
      assert.equal(await page.getByText("60 m · 20 min").count(), 1);
      assert.equal(await page.getByLabel("Depth", { exact: true }).count(), 0, "no depth field for a member");
      writeScreenshot(`${t.name} profile`, await page.screenshot({ fullPage: true }));
      for (const [tab, section] of [["Deco", "deco"], ["ICD Safety", "icd"]]) {
        const direct = page.getByRole("tab", { name: tab });
        if (await direct.count()) {
          await direct.click();
        } else {
          await page.getByRole("tab", { name: /^More/ }).click();
          await page.getByRole("listbox", { name: "More plan sections" }).getByRole("option", { name: tab }).click();
        }
        const notice = page.getByText("Set by your instructor").first();
        await notice.waitFor();
        await notice.evaluate((element) => element.scrollIntoView({ block: "center" }));
        if (section === "deco") assert.equal(await page.getByLabel("Last Stop Depth").count(), 0, "no stop settings to change");
        writeScreenshot(`${t.name} ${section}`, await page.screenshot());
      }
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});
