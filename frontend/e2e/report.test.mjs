// The plan report in Debian's Chromium: the rebreather reference dive planned by the real engine with
// its scenarios, the report on screen at phone and desktop widths, and its printing through the
// report's own button in the dark theme, read back from Chromium's PDF.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, it } from "node:test";
import { promisify } from "node:util";

import { cliAnswer } from "../test/engine-stops.mjs";
import { engineSuite } from "../test/engine-suite.mjs";
import { screenshotDir, writeScreenshot } from "../test/screenshots.mjs";

const run = promisify(execFile);

// The first pixel of a binary greyscale PGM ("P5").
function cornerGrey(bytes) {
  let at = 0;
  let fields = 0;
  while (fields < 4) {
    while (/\s/.test(String.fromCharCode(bytes[at]))) at++;
    if (bytes[at] === 0x23) {
      while (bytes[at] !== 0x0a) at++;
      continue;
    }
    while (!/\s/.test(String.fromCharCode(bytes[at]))) at++;
    fields++;
  }
  return bytes[at + 1];
}

describe("plan report in Chromium", { timeout: 300000 }, () => {
  const suite = engineSuite();

  async function openReport(width) {
    const context = await suite.browser.newContext({ viewport: { width, height: width < 768 ? 812 : 900 } });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`${suite.service.origin}/__test/report.html`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    await page.evaluate(() => window.benthorixReport.open("ccr"));
    await page.waitForFunction(() => window.benthorixReport.state().steps > 0 && !window.benthorixReport.state().planLoading, undefined, { timeout: 60000 });
    await page.evaluate(() => window.benthorixReport.show());
    await page.waitForFunction(() => window.benthorixReport.state().bailoutDone, undefined, { timeout: 60000 });
    await page.getByRole("table", { name: "Bailout Scenarios", exact: true }).waitFor();
    // The tissue graph draws once it has measured its width.
    await page.locator(".report-tissues .tissue-graph__surface svg").waitFor();
    return { page, context, errors };
  }

  const engineAnswer = (path) => suite.service.requestsTo(path, "POST").at(-1);

  it("shows the cover with the engine's figures and the sections at both widths", async () => {
    for (const width of [375, 1400]) {
      const { page, context, errors } = await openReport(width);
      const planned = await cliAnswer("plan_dive", engineAnswer("/api/engine/plan_dive").body);
      const dialog = page.getByRole("dialog", { name: "Dive plan report" });
      const figure = async (label) => (await dialog.locator(".report-figure", { hasText: label }).first().locator("dd").textContent()).trim();
      const s = planned.summary;
      assert.equal(await figure("Max Depth"), `${s.maxDepthM.toFixed(1)} m`);
      assert.equal(await figure("Total Runtime"), `${Math.round(s.totalRuntimeMin)} min`);
      assert.equal(await figure("TTS"), `${Math.round(s.ttsMin)} min`);
      assert.equal(await figure("CNS"), `${Math.round(s.cnsPercent)} %`);
      assert.equal(await figure("OTU"), `${Math.round(s.otu)}`);
      assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Close");
      const logo = dialog.getByRole("img", { name: "Benthorix" });
      assert.ok(await logo.evaluate((img) => img.complete && img.naturalWidth > 0), "the cover's logo did not load");
      writeScreenshot(`report cover ${width}`, await page.screenshot());
      for (const [name, title] of [["schedule", "Decompression Schedule"], ["bailout", "Bailout Scenarios"], ["gas", "Gas Plan"], ["parameters", "Parameters & Settings"]]) {
        const section = dialog.locator(`section[aria-labelledby="report-${name}"]`);
        await section.evaluate((element) => element.scrollIntoView({ block: "start" }));
        assert.equal((await section.locator("h2").textContent()).trim(), title);
        writeScreenshot(`report ${name} ${width}`, await page.screenshot());
      }
      // The parameters list the plan's settings and the main plan's tissues.
      const parameters = dialog.locator('section[aria-labelledby="report-parameters"]');
      const setting = async (group, label) =>
        (await parameters.getByRole("group", { name: group, exact: true }).locator(".report-settings__row", { has: page.locator("dt", { hasText: label }) }).first().locator("dd").textContent()).trim();
      assert.equal(await setting("Algorithm", "GF Low/High"), "30/80");
      assert.equal(await setting("CCR", "Working Setpoint"), "1.3 bar");
      const tissues = parameters.locator(".report-tissues");
      assert.equal((await tissues.locator(".report-eyebrow").textContent()).trim(), "Physiology");
      await tissues.scrollIntoViewIfNeeded();
      writeScreenshot(`report tissues ${width}`, await page.screenshot());
      assert.deepEqual(errors, []);
      await context.close();
    }
  });

  it("prints light pages, a new page per section, and goes back to dark", async () => {
    const { page, context, errors } = await openReport(1400);
    const titles = await page.locator(".report-section > h2").allTextContents();
    assert.equal(titles[titles.indexOf("Gas Plan") + 1], "Parameters & Settings");
    const bailout = await cliAnswer("plan_ccr_bailout", engineAnswer("/api/engine/plan_ccr_bailout").body);
    assert.ok(bailout.scenarios.length > 0);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "dark");
    await page.evaluate(() => {
      window.__printCalls = 0;
      window.print = () => {
        window.__printCalls += 1;
        return new Promise((resolve) => (window.__releasePrint = resolve));
      };
    });
    await page.getByRole("button", { name: "Print" }).click();
    await page.waitForFunction(() => window.__printCalls === 1);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "light");
    const pdf = await page.pdf({ preferCSSPageSize: true, printBackground: true });
    await page.evaluate(() => window.__releasePrint());
    await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");

    const dir = mkdtempSync(join(tmpdir(), "benthorix-report-"));
    try {
      writeFileSync(join(dir, "report.pdf"), pdf);
      writeFileSync(join(screenshotDir(), "report-printed.pdf"), pdf);
      await run("pdftoppm", ["-png", "-r", "60", join(dir, "report.pdf"), join(dir, "page")]);
      const { stdout: text } = await run("pdftotext", ["-layout", join(dir, "report.pdf"), "-"]);
      const pages = text.split("\f").filter((p) => p.trim());
      const pngs = readdirSync(dir).filter((f) => f.endsWith(".png")).sort();
      assert.ok(pages.length >= 5, `only ${pages.length} pages`);
      for (const [index, body] of pages.entries()) assert.match(body, /Generated by Benthorix/, `page ${index + 1} has no footer`);
      // Each numbered section begins its own page, in order.
      // The eyebrows print in capitals.
      const starts = pages.map((body) => /Section (\d\d)/i.exec(body)?.[1]).filter(Boolean);
      const numbers = [...text.matchAll(/Section (\d\d)/gi)].map((m) => m[1]);
      assert.ok(numbers.length >= 5, `sections: ${numbers.join(" ")}`);
      assert.deepEqual(numbers, numbers.map((_, i) => String(i + 1).padStart(2, "0")));
      assert.deepEqual([...new Set(starts)], numbers);
      // Every eyebrow is followed by its section's title, in the order the report shows them.
      const printed = [...text.matchAll(/Section (\d\d)\s*\n\s*(\S[^\n]*?)\s*(?:\n|$)/gi)].map((m) => m[2]);
      assert.deepEqual(printed, titles);
      assert.match(text, /Bailout Scenarios/);
      for (const scenario of bailout.scenarios) assert.ok(text.includes(scenario.label), `no ${scenario.label}`);
      const named = { 1: "cover", [pages.findIndex((b) => /Decompression Schedule/.test(b) && /Section \d\d/i.test(b)) + 1]: "schedule" };
      const gasPage = pages.findIndex((b) => /Gas Consumption/.test(b));
      if (gasPage >= 0) named[gasPage + 1] = "gas consumption";
      const parametersPage = pages.findIndex((b) => /Section \d\d\s*\n\s*Parameters & Settings/i.test(b));
      assert.ok(parametersPage > 0, "no page begins the parameters");
      named[parametersPage + 1] = "parameters";
      const tissuePage = pages.findIndex((b) => /Tissue Saturation/.test(b));
      assert.ok(tissuePage >= parametersPage, "no tissue saturation printed");
      if (tissuePage !== parametersPage) named[tissuePage + 1] = "tissues";
      for (const [index, png] of pngs.entries()) {
        const bytes = readFileSync(join(dir, png));
        if (named[index + 1]) writeScreenshot(`report printed ${named[index + 1]}`, bytes);
      }
      // Light pages: the corner of every page is near white.
      await run("pdftoppm", ["-gray", "-r", "20", join(dir, "report.pdf"), join(dir, "grey")]);
      const greys = readdirSync(dir).filter((f) => f.startsWith("grey") && f.endsWith(".pgm"));
      assert.equal(greys.length, pngs.length);
      for (const file of greys) assert.ok(cornerGrey(readFileSync(join(dir, file))) > 235, `${file} is dark`);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    assert.deepEqual(errors, []);
    await context.close();
  });
});
