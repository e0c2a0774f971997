// The design tokens and the theme in Debian's Chromium: the chart tokens of both themes, the entry
// page's inline theme script ahead of the bundle, and the token sheet's screenshots.
// BENTHORIX_WEB_DIST, BENTHORIX_TEST_PAGES and BENTHORIX_CHROMIUM name the parts.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { launchChromium } from "../test/browser.mjs";
import { startFakeService } from "../test/fake-service/server.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";

describe("design tokens and themes in Chromium", { timeout: 120000 }, () => {
  let service;
  let browser;

  before(async () => {
    service = await startFakeService({
      distDir: process.env.BENTHORIX_WEB_DIST,
      testPagesDir: process.env.BENTHORIX_TEST_PAGES,
    });
    browser = await launchChromium();
  });

  after(async () => {
    await browser?.close();
    await service?.close();
  });

  async function openTokenSheet(viewport = { width: 1400, height: 900 }) {
    const context = await browser.newContext({ viewport });
    const page = await context.newPage();
    await page.goto(`${service.origin}/__test/tokens.html`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    return { page, context };
  }

  it("reads 56 chart tokens that change with the theme, cached until it changes", async () => {
    const { page, context } = await openTokenSheet();
    const dark = await page.evaluate(() => window.benthorixTest.chartTokens());
    assert.equal(Object.keys(dark).length, 56);
    for (const [name, value] of Object.entries(dark)) assert.notEqual(value, "", name);
    assert.equal(dark["tissue-seq-1"], "rgb(42, 120, 214)");
    assert.equal(dark["gas-blue"], "#4a9eca");
    assert.equal(await page.evaluate(() => window.benthorixTest.chartTokensSame()), true);

    await page.evaluate(() => window.benthorixTest.setPreference("light"));
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "light");
    assert.equal(await page.evaluate(() => window.benthorixTest.chartTokensSame()), false);
    const light = await page.evaluate(() => window.benthorixTest.chartTokens());
    assert.equal(Object.keys(light).length, 56);
    for (const [name, value] of Object.entries(light)) assert.notEqual(value, "", name);
    assert.notEqual(light["gas-blue"], dark["gas-blue"]);
    assert.notEqual(light["depth-0"], dark["depth-0"]);
    assert.equal(await page.evaluate(() => localStorage.getItem("benthorix.theme")), "light");
    await context.close();
  });

  it("sets the stored theme before the main bundle runs", async () => {
    const context = await browser.newContext();
    await context.addInitScript(() => localStorage.setItem("benthorix.theme", "light"));
    const page = await context.newPage();
    let releaseBundle;
    const bundleHeld = new Promise((resolve) => {
      page.route(/\/assets\/index-[^/]*\.js$/, async (route) => {
        resolve();
        await new Promise((release) => (releaseBundle = release));
        await route.continue();
      });
    });
    const loading = page.goto(`${service.origin}/`, { waitUntil: "commit" });
    await bundleHeld;
    await page.waitForFunction(() => document.documentElement.hasAttribute("data-theme"));
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "light");
    assert.equal(await page.evaluate(() => document.documentElement.dataset.ready), undefined);
    releaseBundle();
    await loading;
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "light");
    await context.close();
  });

  it("shows every colour token, the type scale and the Arimo weights in both themes", async (t) => {
    const { page, context } = await openTokenSheet();
    for (const theme of ["dark", "light"]) {
      await page.evaluate((preference) => window.benthorixTest.setPreference(preference), theme);
      const arimo = await page.evaluate(async () => {
        await document.fonts.ready;
        return [400, 500, 600, 700].flatMap((w) => [`${w} 16px Arimo`, `italic ${w} 16px Arimo`])
          .every((font) => document.fonts.check(font));
      });
      assert.equal(arimo, true, "all Arimo faces loaded");
      writeScreenshot(`${t.name} ${theme}`, await page.screenshot({ fullPage: true }));
    }
    await context.close();
  });
});
