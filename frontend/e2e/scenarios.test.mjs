// The scenario picker and the gas views in Debian's Chromium against the real engine: the 80 m
// rebreather plan's bailouts by bail point, a focused bailout's chart, schedule, key figures and
// gas cards; a bailout set with nothing breathable at the bail depth, whose loop is assumed to the
// first open-circuit switch; and the reference trimix dive's ledger. Screenshots at 375 and 1400 px.
import assert from "node:assert/strict";
import { describe, it } from "node:test";

import { cliAnswer } from "../test/engine-stops.mjs";
import { engineSuite } from "../test/engine-suite.mjs";
import { openReviewPage } from "../test/review-page.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";

const WIDTHS = [375, 1400];

// The picker's rows as the engine's answer orders them: the loop, then the bailouts by bail point.
function expectedRows(answer) {
  const groups = new Map();
  for (const scenario of answer.scenarios) {
    const key = `${scenario.bailoutAtMin}:${scenario.bailoutDepthM}`;
    if (!groups.has(key)) groups.set(key, { header: `BAILOUT AT ${Math.round(scenario.bailoutDepthM)} M · ${Math.round(scenario.bailoutAtMin)} MIN IN`, labels: [] });
    groups.get(key).labels.push(/^l\d+:/.test(scenario.id) ? scenario.label.replace(/^From [^ ]+ m - /, "") : scenario.label);
  }
  const overruns = (answer.overruns ?? []).map((overrun) => ({
    header: overrun.label,
    labels: [`Loop ${overrun.label}`, ...overrun.bailouts.map((b) => `${overrun.label} - ${b.label}`), ...overrun.lossOfDeco.map((l) => `${overrun.label} - ${l.label}`)],
  }));
  return [...groups.values(), ...overruns];
}

// The readiness line of the engine's ledger.
function readiness(ledger) {
  const short = ledger.filter((entry) => entry.verdict === "Short");
  if (short.length === 1) return `${short[0].gasName} runs out before the end of the dive.`;
  if (short.length > 1) return `${short.length} cylinders run out before the end of the dive.`;
  const reserve = ledger.filter((entry) => entry.verdict === "IntoReserve");
  if (reserve.length === 1) return `${reserve[0].gasName} finishes inside its ${reserve[0].reserveRule.toLowerCase()} reserve.`;
  if (reserve.length > 1) return `${reserve.length} cylinders finish inside their reserve.`;
  return "All cylinders finish above their reserve.";
}

describe("Scenario picker and gas views in Chromium", { timeout: 600000 }, () => {
  const suite = engineSuite();

  async function openPlan(width, plan) {
    const { page, context, errors } = await openReviewPage(suite, width, { preset: "basic", plan });
    await page.waitForFunction(() => {
      const state = window.benthorixReview.state();
      return !state.planLoading && state.steps > 0 && state.scenariosReady;
    }, undefined, { timeout: 120000 });
    return { page, context, errors };
  }

  const tab = (page, width, wide, narrow) => page.getByRole("tab", { name: width < 768 ? narrow : wide, exact: true });
  const lastScenarioRun = () => suite.service.requestsTo("/api/engine/plan_ccr_bailout", "POST").at(-1).body;

  async function choose(page, label) {
    await page.locator(".scenario-bar__trigger").click();
    await page.getByRole("radiogroup", { name: "Scenario view" }).getByRole("radio", { name: new RegExp(`^✓?${label.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}`) }).click();
  }

  it("lists the 80 m plan's bailouts by bail point, and a focused bailout changes every view", async () => {
    for (const width of WIDTHS) {
      const { page, context, errors } = await openPlan(width, "ccr");
      const answer = await cliAnswer("plan_ccr_bailout", lastScenarioRun());
      const main = await cliAnswer("plan_dive", suite.service.requestsTo("/api/engine/plan_dive", "POST").at(-1).body);
      assert.ok(answer.scenarios.length > 1);
      assert.ok(new Set(answer.scenarios.map((s) => `${s.bailoutAtMin}:${s.bailoutDepthM}`)).size < answer.scenarios.length);
      await tab(page, width, "Overview", "Graph").click();
      await page.getByText("Loop plan", { exact: true }).waitFor();
      await page.locator(".scenario-bar__trigger").click();
      const panel = page.getByRole("radiogroup", { name: "Scenario view" });
      await panel.waitFor();
      const headers = await panel.locator(".scenario-panel__header").allTextContents();
      const labels = await panel.locator(".scenario-row__label").allTextContents();
      const groups = expectedRows(answer);
      assert.deepEqual(headers, groups.map((group) => group.header));
      assert.deepEqual(labels, ["Loop", ...groups.flatMap((group) => group.labels)]);
      writeScreenshot(`scenario picker open ${width}`, await page.screenshot());
      await page.keyboard.press("Escape");

      // The longest bailout to the surface, so the chart clearly changes.
      const focused = [...answer.scenarios].filter((s) => !s.output.summary.unresolvable).sort((a, b) => b.output.summary.totalRuntimeMin - a.output.summary.totalRuntimeMin)[0];
      const plot = () => page.locator(".profile-chart__scroller").first().getAttribute("aria-label");
      const loopSpoken = await plot();
      await choose(page, focused.label);
      await page.waitForFunction((id) => window.benthorixReview.state().selectedBailoutId === id, focused.id);
      await page.getByText(`BAILOUT AT ${Math.round(focused.bailoutDepthM)} M · ${Math.round(focused.bailoutAtMin)} MIN IN`, { exact: true }).first().waitFor();
      const spoken = await plot();
      assert.notEqual(spoken, loopSpoken);
      assert.match(spoken, new RegExp(`runtime ${Math.round(focused.output.steps.at(-1).timeMin)} min`));
      const runtime = await page.locator("[data-figure=runtime] .key-figure__value").textContent();
      assert.equal(runtime, `${Math.round(focused.output.summary.totalRuntimeMin)} min`);
      assert.notEqual(Math.round(focused.output.summary.totalRuntimeMin), Math.round(main.summary.totalRuntimeMin));
      await page.waitForTimeout(400);
      writeScreenshot(`scenario focused overview ${width}`, await page.screenshot({ fullPage: true }));
      // The scenario is drawn complete at once: no reveal, so no head card beside a cursor.
      assert.equal(await page.locator(".profile-chart__card").count(), 0);

      await tab(page, width, "Schedule", "Schedule").click();
      const lastRuntime = await page.locator(".review-panel .schedule-table tbody tr").last().locator("td:not(.table-rail):not(.table-warning-cell)").nth(3).textContent();
      assert.equal(lastRuntime, String(Math.ceil(focused.output.steps.at(-1).timeMin - 1e-9)));

      await tab(page, width, "Gas Consumption", "Gas").click();
      await page.getByRole("heading", { name: "Closed circuit" }).waitFor();
      const budget = focused.output.summary.ccrGasPlan;
      assert.ok(budget);
      assert.equal(await page.locator(".ledger-card--requirement").count(), 1 + budget.diluents.length);
      assert.equal(
        await page.locator(".ledger-card--requirement").first().locator(".ledger-figure__value").filter({ hasText: "bar" }).last().textContent(),
        `${Math.round(budget.oxygen.requiredL)} L${Math.round(budget.oxygen.requiredBar)} bar`,
      );
      await page.getByText("Bailout Working SAC: 50 L/min").waitFor();
      await page.getByRole("heading", { name: "Open circuit" }).waitFor();
      writeScreenshot(`scenario focused gas ${width}`, await page.screenshot({ fullPage: true }));
      assert.deepEqual(errors, []);
      await context.close();
    }
  });

  it("assumes the loop to the first open-circuit switch when no carried gas is breathable at 80 m", async () => {
    for (const width of WIDTHS) {
      const { page, context, errors } = await openPlan(width, "ccr-unbreathable");
      const answer = await cliAnswer("plan_ccr_bailout", lastScenarioRun());
      const all = answer.scenarios.find((s) => s.label === "All bailout gases");
      assert.ok(all);
      assert.equal(typeof all.loopAssumedToM, "number");
      const firstSwitch = all.output.steps.find((row) => row.stepType === "GasSwitch" && row.mode === "OC" && row.timeMin >= all.bailoutAtMin);
      assert.ok(firstSwitch);
      await tab(page, width, "Overview", "Graph").click();
      await choose(page, "All bailout gases");
      const note = page.getByRole("note");
      await note.waitFor();
      assert.equal(
        await note.textContent(),
        `This scenario assumes the loop keeps working until ${all.loopAssumedToM.toFixed(1)} m. No gas it carries is breathable at the 80.0 m bail point.`,
      );
      await page.locator(".profile-chart__surface svg text", { hasText: "Loop assumed" }).waitFor();
      // The hatched band runs from the bail time to the first open-circuit switch.
      const band = await page.evaluate(() => {
        const surface = document.querySelector(".profile-chart__surface");
        const rect = [...surface.querySelectorAll("svg path, svg rect")].find((el) => (el.getAttribute("fill") ?? "").startsWith("url("));
        const box = rect.getBoundingClientRect();
        const plot = surface.getBoundingClientRect();
        return { left: box.left - plot.left, right: box.right - plot.left, width: plot.width };
      });
      const duration = all.output.steps.at(-1).timeMin;
      const px = (minutes) => 48 + (minutes / duration) * (band.width - 92);
      assert.ok(Math.abs(band.left - px(all.bailoutAtMin)) < 2, `band starts at ${band.left}, bail time at ${px(all.bailoutAtMin)}`);
      assert.ok(Math.abs(band.right - px(firstSwitch.timeMin)) < 2, `band ends at ${band.right}, first switch at ${px(firstSwitch.timeMin)}`);
      await page.waitForTimeout(400);
      writeScreenshot(`scenario loop assumed ${width}`, await page.screenshot({ fullPage: true }));
      assert.deepEqual(errors, []);
      await context.close();
    }
  });

  it("shows the reference trimix dive's ledger with its readiness line", async () => {
    for (const width of WIDTHS) {
      const { page, context, errors } = await openPlan(width, "trimix");
      const main = await cliAnswer("plan_dive", suite.service.requestsTo("/api/engine/plan_dive", "POST").at(-1).body);
      await tab(page, width, "Gas Consumption", "Gas").click();
      await page.getByText(readiness(main.summary.gasLedger), { exact: true }).waitFor();
      const tables = await page.locator(".ledger-table table").evaluateAll((list) => list.map((table) => table.getAttribute("aria-label")));
      assert.deepEqual(tables, main.summary.gasLedger.map((entry) => `${entry.gasName} gas ledger`));
      assert.equal(await page.getByText("INTO RESERVE").count(), main.summary.gasLedger.filter((entry) => entry.verdict === "IntoReserve").length);
      await page.getByText("Working SAC: 15 L/min").waitFor();
      writeScreenshot(`gas ledger reference ${width}`, await page.screenshot({ fullPage: true }));
      assert.deepEqual(errors, []);
      await context.close();
    }
  });
});
