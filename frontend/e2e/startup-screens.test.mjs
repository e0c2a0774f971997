// The start-up screens in Debian's Chromium: the splash page with its animations stopped at set
// times through the Web Animations interface (no waiting on the clock), under reduced motion, and
// the boot veil as a phone scene and as the plain cover; then the built page, which reveals itself
// once the splash is dealt with. BENTHORIX_WEB_DIST, BENTHORIX_TEST_PAGES and BENTHORIX_CHROMIUM
// name the parts; screenshots go to BENTHORIX_E2E_OUT.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { launchChromium } from "../test/browser.mjs";
import { startFakeService } from "../test/fake-service/server.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";

// Every animation of the page paused at `ms` after its start.
async function animationsAt(page, ms) {
  await page.evaluate((at) => {
    for (const animation of document.getAnimations()) {
      animation.pause();
      animation.currentTime = at;
    }
  }, ms);
  // One frame for the paused state to be painted.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

describe("start-up screens in Chromium", { timeout: 120000 }, () => {
  let service;
  let browser;

  before(async () => {
    service = await startFakeService({ distDir: process.env.BENTHORIX_WEB_DIST, testPagesDir: process.env.BENTHORIX_TEST_PAGES });
    browser = await launchChromium();
  });

  after(async () => {
    await browser?.close();
    await service?.close();
  });

  async function openSplash(contextOptions = {}) {
    const context = await browser.newContext({ viewport: { width: 480, height: 360 }, ...contextOptions });
    const page = await context.newPage();
    const requested = [];
    page.on("request", (request) => requested.push(new URL(request.url()).pathname));
    await page.goto(`${service.origin}/splashscreen.html`);
    return { page, context, requested };
  }

  it("splash page at 300 ms", async (t) => {
    const { page, context, requested } = await openSplash();
    await animationsAt(page, 300);
    const mark = await page.locator(".mark").evaluate((element) => Number(getComputedStyle(element).opacity));
    assert.ok(mark > 0 && mark < 1, `the mark is surfacing at 300 ms (opacity ${mark})`);
    assert.equal(await page.locator(".word").evaluate((element) => getComputedStyle(element).opacity), "0", "the wordmark comes after 780 ms");
    writeScreenshot(t.name, await page.screenshot());
    assert.deepEqual(requested, ["/splashscreen.html"], "the page loads nothing else");
    await context.close();
  });

  it("splash page at 2500 ms", async (t) => {
    const { page, context } = await openSplash();
    await animationsAt(page, 2500);
    for (const selector of [".mark", ".word", ".tagline", ".rail-wrap"]) {
      assert.equal(await page.locator(selector).evaluate((element) => getComputedStyle(element).opacity), "1", selector);
    }
    assert.equal(await page.locator(".tagline").innerText(), "PLAN SMARTER, DIVE SAFER");
    writeScreenshot(t.name, await page.screenshot());

    // The shell's exit script: the stage fades while growing, within the shell's 380 ms.
    await page.evaluate(() => window.__benthorixExit && window.__benthorixExit());
    assert.equal(await page.evaluate(() => document.body.className), "is-exiting");
    await page.waitForFunction(() => getComputedStyle(document.querySelector(".stage")).opacity === "0", null, { timeout: 2000 });
    await context.close();
  });

  it("splash page under reduced motion", async (t) => {
    const { page, context } = await openSplash({ reducedMotion: "reduce" });
    const running = await page.evaluate(() => document.getAnimations().map((animation) => animation.animationName));
    assert.deepEqual(running, ["sweep"], "only the rail sweeps");
    assert.equal(await page.locator(".tagline").evaluate((element) => getComputedStyle(element).opacity), "1", "drawn in its final state");
    writeScreenshot(t.name, await page.screenshot());
    await page.evaluate(() => window.__benthorixExit());
    await page.waitForFunction(() => getComputedStyle(document.querySelector(".stage")).opacity === "0", null, { timeout: 500 });
    await context.close();
  });

  for (const { width, height, scene } of [
    { width: 375, height: 740, scene: true },
    { width: 1400, height: 820, scene: false },
  ]) {
    it(`boot veil at ${width} px`, async (t) => {
      const context = await browser.newContext({ viewport: { width, height } });
      const page = await context.newPage();
      await page.goto(`${service.origin}/__test/boot-veil.html${scene ? "?scene=1" : ""}`);
      await page.locator(".boot-veil").waitFor();
      if (scene) await page.locator(".boot-veil__word").evaluate((image) => image.decode());
      await animationsAt(page, 1800);
      assert.equal(await page.getByRole("status").getAttribute("aria-busy"), "true");
      const rail = await page.locator(".boot-veil__rail").boundingBox();
      assert.deepEqual([rail.width, rail.height, height - (rail.y + rail.height)], [150, 2, 40]);
      writeScreenshot(t.name, await page.screenshot());
      await context.close();
    });
  }

  it("the built page removes its veil and marks itself ready", async () => {
    const context = await browser.newContext({ viewport: { width: 1400, height: 820 } });
    const page = await context.newPage();
    await page.goto(`${service.origin}/nope`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    await page.locator(".boot-veil").waitFor({ state: "detached" });
    assert.equal(await page.locator(".sign-in-gate").count(), 1, "signed out, the gate shows");
    await context.close();
  });
});
