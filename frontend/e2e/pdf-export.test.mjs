// "Export PDF" in Debian's Chromium: the rebreather reference plan planned by the real engine behind
// the fake service, its scenarios run for the export, the document made by the PDF worker of the
// built page and downloaded; its pages read with pdftotext and rendered with pdftoppm.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { launchChromium } from "../test/browser.mjs";
import { startEngineServer } from "../test/engine-server.mjs";
import { startFakeService } from "../test/fake-service/server.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";

describe("PDF export in Chromium", { timeout: 300000 }, () => {
  let engine;
  let service;
  let browser;
  const dir = mkdtempSync(join(tmpdir(), "benthorix-pdf-e2e-"));

  before(async () => {
    engine = await startEngineServer();
    service = await startFakeService({ testPagesDir: process.env.BENTHORIX_TEST_PAGES, engineUrl: engine.url });
    browser = await launchChromium();
  });

  after(async () => {
    await browser?.close();
    await service?.close();
    await engine?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  it("downloads the worker's PDF of the rebreather plan with its bail-point divider", async () => {
    const context = await browser.newContext({ acceptDownloads: true });
    const page = await context.newPage();
    const errors = [];
    const logs = [];
    page.on("pageerror", (error) => errors.push(error.message));
    page.on("console", (message) => logs.push(message.text()));
    await page.goto(`${service.origin}/__test/pdf-export.html`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    await page.evaluate(() => window.benthorixPdf.open());
    await page.waitForFunction(() => {
      const state = window.benthorixPdf.state();
      return !state.planLoading && state.steps > 0;
    }, undefined, { timeout: 60000 });

    const [download, result] = await Promise.all([page.waitForEvent("download", { timeout: 120000 }), page.evaluate(() => window.benthorixPdf.exportPdf())]);
    assert.deepEqual(result, { mark: null, error: null });
    assert.equal(download.suggestedFilename(), "Wreck 8025 deep - Benthorix.pdf");
    const file = join(dir, "plan.pdf");
    await download.saveAs(file);
    assert.deepEqual(logs.filter((line) => line.includes("PDF worker fallback")), []);
    assert.deepEqual(errors, []);

    const info = execFileSync("pdfinfo", [file], { encoding: "utf8" });
    assert.match(info, /Title:\s+Wreck: 80\/25 \*deep\* - Benthorix dive plan/);
    const count = Number(/Pages:\s+(\d+)/.exec(info)[1]);
    const pages = [];
    for (let n = 1; n <= count; n++) pages.push(execFileSync("pdftotext", ["-layout", "-f", String(n), "-l", String(n), file, "-"], { encoding: "utf8" }));
    assert.ok(pages.some((text) => /BAIL POINT 1 OF \d+/.test(text)), "a bail-point divider");
    assert.ok(pages.some((text) => /Bail at 80 m/.test(text)), "a bailout page");
    pages.slice(1).forEach((text, i) => assert.ok(text.includes(`PAGE ${i + 2} OF ${count}`), `footer on page ${i + 2}`));

    execFileSync("pdftoppm", ["-png", "-r", "60", "-l", "8", file, join(dir, "page")]);
    for (const name of readdirSync(dir).filter((entry) => entry.startsWith("page") && entry.endsWith(".png")).sort()) {
      writeScreenshot(`pdf export chromium ${name.replace(/\.png$/, "")}`, readFileSync(join(dir, name)));
    }
    await context.close();
  });
});
