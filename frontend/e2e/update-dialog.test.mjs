// The update dialog in Debian's Chromium, on a test page whose updater the suite drives: the offer,
// the download under way and the failed install. BENTHORIX_WEB_DIST, BENTHORIX_TEST_PAGES and
// BENTHORIX_CHROMIUM name the parts; screenshots go to BENTHORIX_E2E_OUT.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { launchChromium } from "../test/browser.mjs";
import { startFakeService } from "../test/fake-service/server.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";

const NOTES = "Faster **gas planning** and a clearer schedule.\n\n- Bailout ledger per diver\n- Fixes for the tissue chart";

describe("update dialog in Chromium", { timeout: 120000 }, () => {
  let service;
  let browser;
  let context;
  let page;

  before(async () => {
    service = await startFakeService({ distDir: process.env.BENTHORIX_WEB_DIST, testPagesDir: process.env.BENTHORIX_TEST_PAGES });
    browser = await launchChromium();
    context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    page = await context.newPage();
    await page.goto(`${service.origin}/__test/update.html`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
  });

  after(async () => {
    await context?.close();
    await browser?.close();
    await service?.close();
  });

  it("update dialog available", async (t) => {
    await page.evaluate((notes) => window.benthorixTest.offer("0.2.1", notes), NOTES);
    await page.getByRole("heading", { name: "Benthorix 0.2.1" }).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement.textContent), "Install now");
    await page.locator("img").first().evaluate((image) => image.decode());
    writeScreenshot(t.name, await page.screenshot());
  });

  it("update dialog downloading", async (t) => {
    await page.getByRole("button", { name: "Install now" }).click();
    await page.evaluate(() => {
      window.benthorixTest.emit({ event: "Started", contentLength: 25_400_000 });
      window.benthorixTest.emit({ event: "Progress", chunkLength: 12_700_000 });
    });
    await page.getByText("Downloading · 12.7 / 25.4 MB").waitFor();
    assert.equal(await page.getByRole("progressbar", { name: "Update download" }).getAttribute("aria-valuenow"), "50");
    await page.keyboard.press("Escape");
    assert.equal(await page.getByText("Downloading · 12.7 / 25.4 MB").count(), 1, "Escape does nothing while downloading");
    writeScreenshot(t.name, await page.screenshot());
  });

  it("update dialog error", async (t) => {
    await page.evaluate(() => window.benthorixTest.fail());
    await page.getByText("Update not installed").waitFor();
    assert.equal(
      await page.getByRole("alert").innerText(),
      "The update could not be installed. Nothing was changed - the app will try again next launch.",
    );
    writeScreenshot(t.name, await page.screenshot());
    await page.getByRole("button", { name: "Back to the app" }).click();
    assert.equal(await page.locator(".update-screen").count(), 0);
  });
});
