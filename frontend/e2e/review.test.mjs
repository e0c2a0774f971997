// The Review step in Debian's Chromium: the reference trimix dive planned by the real engine behind
// the fake service, its schedule in the three presets, the dialogs, the progress, the planner's
// failure and the no-schedule card, with screenshots at phone and desktop widths.
import assert from "node:assert/strict";
import { describe, it } from "node:test";

import { cliPlanDive } from "../test/engine-stops.mjs";
import { engineSuite } from "../test/engine-suite.mjs";
import { openReviewPage } from "../test/review-page.mjs";
import { engineStopRows, SCHEDULE_ROWS_SCRIPT } from "../test/schedule-rows.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";

const WIDTHS = [375, 1400];

describe("Review step in Chromium", { timeout: 300000 }, () => {
  const suite = engineSuite();

  async function openReview(width, { preset, plan = "trimix", wait = true } = {}) {
    const { page, context, errors } = await openReviewPage(suite, width, { preset, plan });
    if (wait) await settled(page);
    await page.getByRole("tab", { name: "Schedule" }).click();
    return { page, context, errors };
  }

  const settled = (page) =>
    page.waitForFunction(() => {
      const state = window.benthorixReview.state();
      return !state.planLoading && (state.steps > 0 || state.unresolvable || state.planError !== null);
    }, undefined, { timeout: 60000 });

  const tableRows = (page) => page.evaluate(SCHEDULE_ROWS_SCRIPT);

  it("shows the engine's stop rows for the reference dive in Advanced, and every preset", async () => {
    for (const width of WIDTHS) {
      const { page, context, errors } = await openReview(width, { preset: "advanced" });
      const forwarded = suite.service.requestsTo("/api/engine/plan_dive", "POST").at(-1).body;
      const printed = await cliPlanDive(forwarded);
      const stops = (await tableRows(page)).filter((cells) => cells[1] === "Stop").map((cells) => [cells[0], cells[2], cells[3], cells[4]]);
      assert.deepEqual(stops, engineStopRows(printed.steps));
      assert.equal(stops[0][0], "33");
      writeScreenshot(`review schedule advanced ${width}`, await page.screenshot({ fullPage: true }));
      for (const [preset, label] of [["slate", "Slate"], ["basic", "Basic"]]) {
        await page.getByRole("radio", { name: label }).click();
        await page.waitForSelector(`.schedule-table--${preset}`);
        writeScreenshot(`review schedule ${preset} ${width}`, await page.screenshot({ fullPage: true }));
      }
      const slate = await page.evaluate(() => localStorage.getItem("benthorix.scheduleView"));
      assert.equal(slate, "basic");
      assert.deepEqual(errors, []);
      await context.close();
    }
  });

  it("opens the full-window schedule and a row's warning", async () => {
    for (const width of WIDTHS) {
      const { page, context } = await openReview(width, { preset: "basic" });
      await page.getByRole("button", { name: "Fullscreen" }).click();
      const dialog = page.getByRole("dialog", { name: "Dive Schedule" });
      await dialog.waitFor();
      writeScreenshot(`review schedule full window ${width}`, await page.screenshot());
      await dialog.getByRole("button", { name: "Close" }).click();
      const warning = page.getByRole("button", { name: /^View warning: Switching to 100% at 6 m/ }).first();
      await warning.click();
      const shown = page.getByRole("dialog", { name: "Schedule Warning" });
      await shown.waitFor();
      assert.match(await shown.textContent(), /Switching to 100% at 6 m puts oxygen pressure at 1\.62 bar/);
      writeScreenshot(`review schedule warning ${width}`, await page.screenshot());
      await context.close();
    }
  });

  it("shows the progress while the engine call is held", async () => {
    for (const width of WIDTHS) {
      const hold = suite.service.hold({ method: "POST", path: "/api/engine/plan_dive" });
      const { page, context } = await openReview(width, { wait: false });
      await page.getByText("Computing dive plan…").waitFor();
      writeScreenshot(`review computing ${width}`, await page.screenshot());
      hold.release();
      await settled(page);
      assert.equal(await page.getByText("Computing dive plan…").count(), 0);
      await context.close();
    }
  });

  it("shows the no-schedule card with the engine's own text for a 400 m level", async () => {
    for (const width of WIDTHS) {
      const { page, context } = await openReview(width, { preset: "basic" });
      await page.evaluate(() => window.benthorixReview.updateLevel(1, { depth: 400 }));
      await page.waitForFunction(() => window.benthorixReview.state().unresolvable, undefined, { timeout: 60000 });
      const printed = await cliPlanDive(suite.service.requestsTo("/api/engine/plan_dive", "POST").at(-1).body);
      const detail = printed.summary.unresolvable.detail;
      await page.getByText("No schedule", { exact: true }).waitFor();
      // The scenario run fails with the same text, which the scenario rail shows above the card.
      assert.equal(await page.locator(".unresolvable-card").getByText(detail, { exact: true }).count(), 1);
      assert.equal(await page.locator(".review-panel table").count(), 0);
      writeScreenshot(`review no schedule ${width}`, await page.screenshot());
      await context.close();
    }
  });

  it("shows the planner's failure with Retry when the engine is gone", async () => {
    const pages = [];
    for (const width of WIDTHS) pages.push(await openReview(width));
    await suite.engine.stop();
    for (const [index, { page }] of pages.entries()) {
      await page.evaluate(() => window.benthorixReview.updateLevel(1, { bottomTime: 21 }));
      await page.waitForFunction(() => window.benthorixReview.state().planError !== null, undefined, { timeout: 30000 });
      // The scenario rail shows its own failed run under the planner's.
      const alert = page.getByRole("alert").filter({ hasText: /^Planner error: / });
      assert.match(await alert.textContent(), /^Planner error: /);
      assert.equal(await alert.getByRole("button", { name: "Retry" }).count(), 1);
      // The old schedule stays beside the error.
      assert.ok((await page.evaluate(() => window.benthorixReview.state().steps)) > 0);
      writeScreenshot(`review planner error ${WIDTHS[index]}`, await page.screenshot());
    }
    for (const { context } of pages) await context.close();
  });
});

describe("Dive profile in Chromium", { timeout: 300000 }, () => {
  const suite = engineSuite();

  async function openOverview(width, plan = "trimix") {
    const context = await suite.browser.newContext({ viewport: { width, height: 900 } });
    const page = await context.newPage();
    await page.goto(`${suite.service.origin}/__test/review.html`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    if (plan) {
      await page.evaluate((name) => window.benthorixReview.open(name), plan);
      await page.waitForFunction(() => window.benthorixReview.state().steps > 0, undefined, { timeout: 60000 });
    }
    return { page, context };
  }

  const spoken = (page) => page.evaluate(() => document.querySelector(".profile-chart [aria-live]").textContent);

  it("reads the reference dive with the keys, at 20:00 the engine's depth", async () => {
    const { page, context } = await openOverview(1400);
    const forwarded = suite.service.requestsTo("/api/engine/plan_dive", "POST").at(-1).body;
    const printed = await cliPlanDive(forwarded);
    const atTwenty = printed.steps.find((row) => row.timeMin === 20);
    // The reveal takes the dive's minutes × 0.1 s.
    await page.waitForTimeout(printed.steps.at(-1).timeMin * 100 + 1000);
    writeScreenshot("profile overview 1400", await page.screenshot({ fullPage: true }));
    const plot = page.getByRole("img", { name: /^Dive profile\. Max depth 60\.0 m/ });
    await plot.focus();
    await page.keyboard.press("Home");
    assert.equal(await spoken(page), "Runtime 0:00, depth 0.0 m, 18/45 OC");
    for (let i = 0; i < 12; i++) await page.keyboard.press("Shift+ArrowRight");
    assert.equal(await spoken(page), `Runtime 20:00, depth ${atTwenty.depthM.toFixed(1)} m, ceiling ${atTwenty.ceilingM.toFixed(1)} m, 18/45 OC`);
    assert.match(await spoken(page), /^Runtime 20:00, depth 60\.0 m/);
    await page.keyboard.press("ArrowRight");
    assert.match(await spoken(page), /^Runtime 20:10, /);
    await page.keyboard.press("End");
    const last = printed.steps.at(-1);
    assert.match(await spoken(page), new RegExp(`^Runtime ${Math.round(last.timeMin)}:00, depth 0\\.0 m, 100% OC$`));
    await page.keyboard.press("Escape");
    assert.equal(await spoken(page), "");
    const box = await page.locator(".profile-chart__surface").boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + 120);
    await page.getByRole("button", { name: "Close reading" }).click();
    assert.equal(await page.locator(".profile-chart__card").count(), 0);
    await page.getByRole("button", { name: "Expand graph" }).click();
    await page.getByRole("dialog", { name: "Dive Profile" }).waitFor();
    await page.waitForTimeout(300);
    writeScreenshot("profile full window 1400", await page.screenshot());
    await context.close();
  });

  it("draws no profile that is not the plan's, and zooms and pans on a phone", async () => {
    const empty = await openOverview(1400, null);
    await empty.page.locator(".overview-view__pending", { hasText: "Not computed yet" }).waitFor();
    assert.equal(await empty.page.locator(".profile-chart").count(), 0);
    assert.equal(await empty.page.getByText("Demo", { exact: true }).count(), 0);
    writeScreenshot("profile not computed 1400", await empty.page.screenshot());
    await empty.context.close();

    const { page, context } = await openOverview(375);
    await page.getByRole("tab", { name: "Graph" }).click();
    await page.waitForTimeout(8500);
    const surface = page.locator(".profile-chart__surface");
    const fitted = (await surface.boundingBox()).width;
    const plotX = (minutes) => 48 + (minutes / 75) * (fitted - 92);
    // The EAN50 band runs from 33 to 51 min; a click widens the plot until its label fits.
    const strip = async () => {
      const box = await surface.boundingBox();
      return box;
    };
    let box = await strip();
    await page.mouse.click(box.x + plotX(42), box.y + box.height - 20);
    await page.waitForFunction((width) => document.querySelector(".profile-chart__surface").getBoundingClientRect().width > width + 50, fitted);
    writeScreenshot("profile 375 band zoomed", await page.screenshot());
    const zoomed = (await surface.boundingBox()).width;
    box = await strip();
    const bandMiddle = 48 + (42 / 75) * (zoomed - 92);
    await page.mouse.click(box.x + bandMiddle, box.y + box.height - 20);
    await page.waitForFunction((width) => Math.abs(document.querySelector(".profile-chart__surface").getBoundingClientRect().width - width) < 1, fitted);
    await page.getByRole("button", { name: "5 min" }).click();
    assert.equal(await page.getByRole("button", { name: "5 min" }).getAttribute("aria-pressed"), "true");
    // A new zoom centres on the head, which stands at the dive's end once revealed.
    await page.getByRole("button", { name: "Show earlier in the dive" }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Show later in the dive" }).count(), 0);
    await page.getByRole("button", { name: "Show earlier in the dive" }).click();
    await page.getByRole("button", { name: "Show earlier in the dive" }).click();
    await page.getByRole("button", { name: "Show later in the dive" }).waitFor();
    writeScreenshot("profile 375 zoomed 5 min", await page.screenshot());
    await context.close();
  });

  const scrollOf = (page) => page.evaluate(() => document.querySelector(".profile-chart__scroller").scrollLeft);
  const settledAt = (page, target) =>
    page.waitForFunction((value) => Math.abs(document.querySelector(".profile-chart__scroller").scrollLeft - value) <= 1, target, { timeout: 5000 });
  const revealed = (page) => page.waitForFunction(() => document.querySelector(".profile-chart__scroller") && !document.querySelector(".profile-chart__card--head"), undefined, { timeout: 30000 });
  const standsStill = (page) =>
    page.evaluate(
      () =>
        new Promise((resolve) => {
          const element = document.querySelector(".profile-chart__scroller");
          let [last, still] = [element.scrollLeft, 0];
          const frame = () => {
            still = element.scrollLeft === last ? still + 1 : 0;
            last = element.scrollLeft;
            if (still >= 10) resolve(last);
            else requestAnimationFrame(frame);
          };
          requestAnimationFrame(frame);
        }),
    );
  // Every scroll position the plot passes through until it stands still for ten frames.
  const recordGlide = (page) =>
    page.evaluate(
      () =>
        new Promise((resolve) => {
          const element = document.querySelector(".profile-chart__scroller");
          const seen = [element.scrollLeft];
          let still = 0;
          const frame = () => {
            const value = element.scrollLeft;
            still = value === seen[seen.length - 1] ? still + 1 : 0;
            if (still === 0) seen.push(value);
            if (still >= 10 && seen.length > 1) resolve(seen);
            else requestAnimationFrame(frame);
          };
          requestAnimationFrame(frame);
        }),
    );

  it("pans the zoomed reference dive by mouse drag and wheel, easing to a stop, with fades at the hidden sides", async () => {
    for (const width of [375, 1400]) {
      const { page, context } = await openOverview(width);
      if (width < 768) await page.getByRole("tab", { name: "Graph" }).click();
      await revealed(page);
      await page.getByRole("button", { name: "5 min" }).click();
      await page.getByRole("button", { name: "Show earlier in the dive" }).waitFor();
      assert.ok((await scrollOf(page)) > 0);
      assert.equal(await page.locator(".profile-chart__fade--earlier").count(), 1);
      assert.equal(await page.locator(".profile-chart__fade--later").count(), 0);
      // The reading taken to 35:00 brings the view there, into the stops on EAN50.
      await page.locator(".profile-chart__scroller").focus();
      await page.keyboard.press("Home");
      for (let i = 0; i < 21; i++) await page.keyboard.press("Shift+ArrowRight");
      await page.keyboard.press("Escape");
      await standsStill(page);
      const end = await scrollOf(page);

      // A drag of 150 px to the right shows 1.3 × 150 px earlier in the dive, and pins nothing.
      const view = await page.locator(".profile-chart__scroller").boundingBox();
      const [x, y] = [view.x + view.width / 2, view.y + 110];
      await page.mouse.move(x, y);
      await page.mouse.down();
      for (let step = 1; step <= 10; step++) await page.mouse.move(x + 15 * step, y);
      await page.mouse.up();
      await settledAt(page, end - 195);
      assert.equal(await page.locator(".profile-chart__card--pinned").count(), 0);
      assert.equal(await page.locator(".profile-chart__fade--later").count(), 1);
      writeScreenshot(`profile ${width} mid-pan with edge fades`, await page.screenshot());

      // A sideways wheel turn glides the same distance on, through several frames.
      const before = await scrollOf(page);
      const glide = recordGlide(page);
      await page.mouse.wheel(-120, 0);
      const passed = await glide;
      assert.ok(Math.abs(passed.at(-1) - (before - 120)) <= 1, `wheel ended at ${passed.at(-1)}`);
      assert.ok(passed.length >= 4, `eased through ${passed.join(", ")}`);
      for (let i = 1; i < passed.length; i++) assert.ok(passed[i] <= passed[i - 1], "the glide never turns back");
      // A plain vertical turn leaves the plot where it is; with Shift it pans.
      await page.mouse.wheel(0, 100);
      await page.waitForTimeout(300);
      assert.ok(Math.abs((await scrollOf(page)) - (before - 120)) <= 1);
      await page.keyboard.down("Shift");
      await page.mouse.wheel(0, 90);
      await page.keyboard.up("Shift");
      await settledAt(page, before - 30);
      await context.close();
    }
  });

  it("names a gas band in full on hover", async () => {
    for (const width of [375, 1400]) {
      const { page, context } = await openOverview(width);
      if (width < 768) await page.getByRole("tab", { name: "Graph" }).click();
      await revealed(page);
      const box = await page.locator(".profile-chart__surface").boundingBox();
      await page.mouse.move(box.x + 48 + (42 / 75) * (box.width - 92), box.y + box.height - 20);
      const card = page.getByRole("tooltip");
      await card.waitFor();
      assert.equal(await card.textContent(), "50% OC from 21.0 m");
      writeScreenshot(`profile ${width} gas band hover card`, await page.screenshot());
      await page.mouse.move(box.x + 48 + (10 / 75) * (box.width - 92), box.y + box.height - 20);
      await page.waitForFunction(() => document.querySelector("[role=tooltip]")?.textContent === "18/45 OC");
      await context.close();
    }
  });

  // Touches through the DevTools protocol, as a finger gives them.
  async function touch(page, points) {
    const session = await page.context().newCDPSession(page);
    const [first, ...rest] = points;
    await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ ...first, id: 1 }] });
    for (const point of rest) {
      await new Promise((resolve) => setTimeout(resolve, 16));
      await session.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ ...point, id: 1 }] });
    }
    await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await session.detach();
  }

  it("scrolls by touch with the platform, pins a reading by tap and nudges from an edge", async () => {
    const context = await suite.browser.newContext({ viewport: { width: 375, height: 812 }, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    await page.goto(`${suite.service.origin}/__test/review.html`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    await page.evaluate(() => window.benthorixReview.open("trimix"));
    await page.waitForFunction(() => window.benthorixReview.state().steps > 0, undefined, { timeout: 60000 });
    await page.getByRole("tab", { name: "Graph" }).tap();
    await revealed(page);
    await page.getByRole("button", { name: "5 min" }).tap();
    await page.getByRole("button", { name: "Show earlier in the dive" }).waitFor();
    const view = await page.locator(".profile-chart__scroller").boundingBox();
    const y = view.y + 70;

    // A swipe to the right scrolls the platform's way, toward earlier in the dive.
    const end = await scrollOf(page);
    const mid = view.x + view.width / 2;
    await touch(page, Array.from({ length: 9 }, (_, step) => ({ x: mid - 100 + 25 * step, y })));
    await page.waitForFunction((from) => document.querySelector(".profile-chart__scroller").scrollLeft < from - 100, end);
    await page.waitForTimeout(1500);
    const swiped = await scrollOf(page);

    // A tap in the middle pins the reading and leaves the view; one near an edge nudges 10 px.
    await touch(page, [{ x: mid, y }]);
    await page.locator(".profile-chart__card--pinned").waitFor();
    assert.ok(Math.abs((await scrollOf(page)) - swiped) <= 1);
    await touch(page, [{ x: view.x + view.width - 20, y }]);
    await settledAt(page, swiped + 10);
    await touch(page, [{ x: view.x + 30, y }]);
    await settledAt(page, swiped);
    assert.equal(await page.locator(".profile-chart__card--pinned").count(), 1);
    writeScreenshot("profile 375 touch pinned reading", await page.screenshot());
    await context.close();
  });
});

describe("Tissue saturation in Chromium", { timeout: 300000 }, () => {
  const suite = engineSuite();

  async function openTissues(plan) {
    const { page, context, errors } = await openReviewPage(suite, 1400, { plan });
    await page.waitForFunction(() => window.benthorixReview.state().steps > 0, undefined, { timeout: 60000 });
    await page.getByRole("tab", { name: "Tissue Saturation" }).click();
    return { page, context, errors };
  }

  it("draws the reference dive's tissues with a pinned reading and as a table", async () => {
    const { page, context, errors } = await openTissues("trimix");
    await page.getByText("Bühlmann ZHL-16C · GF 30/80").waitFor();
    const plot = page.getByRole("img", { name: /^Tissue saturation heat map over \d+ min, 16 compartments\. Peak load C\d+ at / });
    await plot.focus();
    for (let i = 0; i < 2; i++) await page.keyboard.press("Shift+ArrowRight");
    const card = page.locator(".tissue-graph__card");
    await card.waitFor();
    assert.match(await card.textContent(), /LEADING/);
    writeScreenshot("tissues reference reading 1400", await page.screenshot({ fullPage: true }));
    await page.getByRole("button", { name: "Show table" }).click();
    const table = page.getByRole("table", { name: "Tissue saturation table" });
    await table.waitFor();
    writeScreenshot("tissues reference table 1400", await page.screenshot({ fullPage: true }));
    await page.getByRole("button", { name: "Show chart" }).click();
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("heads a Thalmann plan's graph with its MPTT limit", async () => {
    const { page, context } = await openTissues("thalmann");
    await page.getByText(/· MPTT LIMIT$/).waitFor();
    await page.getByRole("img", { name: /^Tissue saturation heat map/ }).waitFor();
    writeScreenshot("tissues thalmann 1400", await page.screenshot({ fullPage: true }));
    await context.close();
  });
});

describe("Model analysis in Chromium", { timeout: 300000 }, () => {
  const suite = engineSuite();

  async function openAnalysis(plan, tab) {
    const { page, context, errors } = await openReviewPage(suite, 1400, { plan });
    await page.waitForFunction(() => window.benthorixReview.state().steps > 0, undefined, { timeout: 60000 });
    await page.getByRole("tab", { name: tab }).click();
    return { page, context, errors };
  }

  it("shows a seeded frontier plan's Pareto schedules and divergence", async () => {
    const { page, context, errors } = await openAnalysis("frontier", "Hybrid Analysis");
    await page.getByText("Benthorix Frontier · Pareto Analysis").waitFor();
    await page.getByText("Decompression Frontier").waitFor();
    assert.ok((await page.locator(".frontier-pill").count()) > 0);
    writeScreenshot("analysis hybrid frontier 1400", await page.screenshot({ fullPage: true }));
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("reads the engine's divergence timeline in the hover card", async () => {
    for (const width of [375, 1400]) {
      const context = await suite.browser.newContext({ viewport: { width, height: 900 } });
      const page = await context.newPage();
      await page.goto(`${suite.service.origin}/__test/review.html`);
      await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
      await page.evaluate(() => window.benthorixReview.open("frontier"));
      await page.waitForFunction(() => window.benthorixReview.state().steps > 0, undefined, { timeout: 60000 });
      // On a phone the analysis sits under "More".
      if (width < 768) {
        await page.getByRole("tab", { name: "More" }).click();
        await page.getByRole("option", { name: "Hybrid Analysis" }).click();
      } else await page.getByRole("tab", { name: "Hybrid Analysis" }).click();
      const chart = page.getByRole("img", { name: "Ceilings of both models over the dive" });
      await chart.waitFor();
      const printed = await cliPlanDive(suite.service.requestsTo("/api/engine/plan_dive", "POST").at(-1).body);
      const timeline = printed.hybridOutput.timeline;
      const last = timeline.at(-1).timeMin;
      const point = timeline.reduce((best, entry) => (Math.abs(entry.timeMin - 30) < Math.abs(best.timeMin - 30) ? entry : best));
      const box = await chart.boundingBox();
      await page.mouse.move(box.x + 44 + (point.timeMin / last) * (box.width - 56), box.y + 100);
      const card = page.locator(".analysis-chart__card");
      await card.waitFor();
      const rows = await card.evaluate((element) => Array.from(element.querySelectorAll("div"), (row) => [row.querySelector("dt").textContent, row.querySelector("dd").textContent]));
      assert.deepEqual(rows, [
        ["Time", `${point.timeMin.toFixed(1)} min`],
        ["Depth", `${point.depthM.toFixed(1)} m`],
        ["BHL ceiling", `${point.bhlCeilingM.toFixed(1)} m`],
        ["Thal ceiling", `${point.thalCeilingM.toFixed(1)} m`],
        ["Controlling", point.controlling],
      ]);
      assert.equal(await page.locator(".analysis-chart [class*=tooltip]").count(), 0);
      await chart.scrollIntoViewIfNeeded();
      await page.mouse.move(box.x + 44 + (point.timeMin / last) * (box.width - 56), (await chart.boundingBox()).y + 100);
      writeScreenshot(`analysis divergence hover card ${width}`, await page.screenshot());
      // Near the right edge the card turns to the point's left.
      await page.mouse.move(box.x + box.width - 14, (await chart.boundingBox()).y + 100);
      const cardBox = await card.boundingBox();
      assert.ok(cardBox.x + cardBox.width <= box.x + box.width, "the card stays inside the chart");
      await context.close();
    }
  });

  it("compares manual gradient factors with the Thalmann reference", async () => {
    const { page, context } = await openAnalysis("gf-solver", "GF Calibration");
    await page.getByText("Thalmann GF Calibration · Fitted Gradient Factors").waitFor();
    const low = page.getByLabel("GF Low");
    await low.fill("35");
    await low.press("Enter");
    await page.getByText("Thalmann GF Calibration · Manual GF vs Thalmann").waitFor();
    const before = suite.service.requestsTo("/api/engine/plan_dive", "POST").length;
    await page.waitForFunction((count) => window.benthorixReview.state().planLoading === false, before, { timeout: 60000 });
    await page.waitForTimeout(800);
    const sent = suite.service.requestsTo("/api/engine/plan_dive", "POST").at(-1).body.input.config;
    assert.equal(sent.gfSolverManual, true);
    assert.equal(sent.gfLow, 0.35);
    await page.getByText("Manual comparison active").waitFor();
    writeScreenshot("analysis gf calibration manual 1400", await page.screenshot({ fullPage: true }));
    await context.close();
  });
});
