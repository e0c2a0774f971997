// The UI kit in Debian's Chromium: the popover's placement against a real viewport, and the gallery
// of every component and icon in both themes at phone and desktop widths.
// BENTHORIX_TEST_PAGES and BENTHORIX_CHROMIUM name the parts; screenshots go to BENTHORIX_E2E_OUT.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { launchChromium } from "../test/browser.mjs";
import { startFakeService } from "../test/fake-service/server.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";

describe("UI kit in Chromium", { timeout: 180000 }, () => {
  let service;
  let browser;

  before(async () => {
    service = await startFakeService({ testPagesDir: process.env.BENTHORIX_TEST_PAGES });
    browser = await launchChromium();
  });

  after(async () => {
    await browser?.close();
    await service?.close();
  });

  async function openGallery(query, viewport) {
    const context = await browser.newContext({ viewport });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`${service.origin}/__test/ui-kit.html${query}`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    return { page, context, errors };
  }

  it("opens a menu near the bottom of the viewport above its anchor", async (t) => {
    const { page, context } = await openGallery("?popover", { width: 1280, height: 800 });
    await page.getByRole("button", { name: "Choose gas" }).click();
    const list = page.getByRole("listbox", { name: "Gases" });
    await list.waitFor();
    await page.waitForFunction(() => document.querySelector(".popover-menu")?.style.visibility !== "hidden");
    assert.match(await list.getAttribute("class"), /\bpopover-menu--above\b/);
    const anchor = await page.getByRole("button", { name: "Choose gas" }).boundingBox();
    const box = await list.boundingBox();
    assert.ok(box.y + box.height <= anchor.y - 5, `list ends at ${box.y + box.height}, anchor starts at ${anchor.y}`);
    assert.ok(box.y >= 12, "the list stays inside the viewport");
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Gas 1");
    writeScreenshot(t.name, await page.screenshot());
    await page.keyboard.press("Escape");
    await list.waitFor({ state: "detached" });
    await context.close();
  });

  for (const width of [375, 1400]) {
    it(`shows every component and all 74 icons in both themes at ${width} px`, async (t) => {
      const { page, context, errors } = await openGallery("", { width, height: 900 });
      const icons = await page.evaluate(() => [...document.querySelectorAll(".gallery__icons [data-icon]")].map((icon) => icon.getAttribute("data-icon")));
      assert.equal(icons.length, 74);
      assert.equal(new Set(icons).size, 74);
      for (const selector of [".page-header", ".tabs", ".btn-primary", ".input", ".textarea-field", ".select-trigger", ".dp-wrapper", ".segmented-control", ".color-picker-wrapper", ".code-input", ".table", ".stat-grid", ".card-highlight", ".canvas-empty", ".loader", ".error-boundary"]) {
        assert.equal(await page.locator(selector).count() > 0, true, selector);
      }
      // The one error thrown on purpose, caught by the boundary, not a blank page.
      assert.deepEqual(errors.filter((message) => !message.includes("A chart that cannot draw")), []);
      for (const theme of ["dark", "light"]) {
        await page.evaluate((preference) => window.benthorixTest.setPreference(preference), theme);
        writeScreenshot(`${t.name} ${theme}`, await page.screenshot({ fullPage: true }));
      }
      if (width === 1400) {
        await page.evaluate(() => window.benthorixTest.setPreference("dark"));
        await page.getByRole("button", { name: "Deco gas: EAN50" }).click();
        await page.getByRole("listbox", { name: "Deco gas" }).waitFor();
        writeScreenshot(`${t.name} select open`, await page.screenshot());
        await page.keyboard.press("Escape");
        await page.getByRole("button", { name: "Dive date" }).click();
        await page.getByRole("dialog").waitFor();
        writeScreenshot(`${t.name} date picker open`, await page.screenshot());
        await page.keyboard.press("Escape");
        await page.getByRole("button", { name: "Open modal" }).click();
        await page.getByRole("dialog", { name: "Edit gas" }).waitFor();
        await page.keyboard.press("Escape");
        await page.getByRole("group", { name: "Discard changes?" }).waitFor();
        writeScreenshot(`${t.name} modal discard`, await page.screenshot());
      }
      await context.close();
    });
  }
});
