// The application frame in Debian's Chromium: the signed-in frame at the three screen classes, the
// offline bar once the service goes away, and the phone's edge swipe under touch emulation.
// BENTHORIX_WEB_DIST and BENTHORIX_CHROMIUM name the parts; screenshots go to BENTHORIX_E2E_OUT.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { launchChromium } from "../test/browser.mjs";
import { startFakeService } from "../test/fake-service/server.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";
import { accountUser, seededSessionScript } from "../test/session.mjs";

describe("application frame in Chromium", { timeout: 120000 }, () => {
  let service;
  let browser;

  before(async () => {
    service = await startFakeService({ distDir: process.env.BENTHORIX_WEB_DIST });
    browser = await launchChromium();
  });

  after(async () => {
    await browser?.close();
    await service?.close();
  });

  async function openSignedIn(path, viewport, contextOptions = {}) {
    const { user, token } = service.model.seedSession(accountUser({ firstName: "Alex", lastName: "Diver" }));
    service.model.users.set(user.id, accountUser(user));
    const context = await browser.newContext({ viewport, ...contextOptions });
    await context.addInitScript(seededSessionScript(token, accountUser(user)));
    const page = await context.newPage();
    await page.goto(`${service.origin}${path}`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    await page.getByText("That page doesn't exist").waitFor();
    await page.locator(".boot-veil").waitFor({ state: "detached" });
    return { page, context };
  }

  for (const width of [375, 900, 1400]) {
    it(`frame on the not-found page at ${width} px`, async (t) => {
      const { page, context } = await openSignedIn("/nope", { width, height: width === 375 ? 740 : 820 });
      await page.evaluate(() => document.fonts.ready);
      assert.equal(await page.title(), "Page not found · Benthorix");
      if (width === 375) {
        assert.equal(await page.getByRole("button", { name: "Back" }).count(), 1);
        assert.equal(await page.locator(".nav-rail").count(), 0, "no bottom bar on a page outside the list roots");
        assert.equal(new URL(page.url()).pathname, "/nope");
      } else {
        const dives = page.getByRole("button", { name: "Home", exact: true });
        assert.equal(await dives.getAttribute("aria-current"), "page");
        assert.equal(await page.getByRole("button", { name: "Account: Alex" }).count(), 1);
      }
      writeScreenshot(t.name, await page.screenshot());
      if (width === 375) {
        await page.getByRole("button", { name: "Go to Home" }).click();
        await page.locator(".nav-rail--phone").waitFor();
        assert.equal(await page.getByRole("button", { name: "Home", exact: true }).getAttribute("aria-current"), "page");
        writeScreenshot("frame at home on a phone", await page.screenshot());
      }
      await context.close();
    });
  }

  it("frame with the offline bar after the service stops", async (t) => {
    const { page, context } = await openSignedIn("/nope", { width: 1400, height: 820 });
    await service.stop();
    try {
      // The browser's own "online" event probes at once; the probe finds nobody listening.
      await page.evaluate(() => window.dispatchEvent(new Event("online")));
      await page.getByText("Can't reach Benthorix").waitFor();
      await page.getByRole("button", { name: "Retry" }).waitFor();
      const bar = await page.locator(".offline-bar").boundingBox();
      const main = await page.locator("[data-frame-main]").boundingBox();
      assert.equal(Math.round(bar.width), Math.min(680, Math.round(main.width) - 32));
      assert.ok(Math.abs(bar.x + bar.width / 2 - (main.x + main.width / 2)) < 1, "centred on the main area");
      // The box moves while the bar slides in; its place is the style's.
      assert.equal(await page.locator(".offline-bar").evaluate((element) => element.style.bottom), "12px", "12 px above the window's bottom");
      writeScreenshot(t.name, await page.screenshot());
    } finally {
      await service.start();
    }
    await page.getByRole("button", { name: "Retry" }).click();
    await page.getByText("Back online").waitFor();
    writeScreenshot("frame with the offline bar restored", await page.screenshot());
    await context.close();
  });

  // Touches through the DevTools protocol, so that the page sees real touch events with their times.
  async function swipe(page, fraction, durationMs) {
    const session = await page.context().newCDPSession(page);
    const width = page.viewportSize().width;
    const y = 620; // clear of the page's buttons
    const steps = 12;
    const touch = (x) => [{ x, y, id: 1 }];
    await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: touch(8) });
    for (let step = 1; step <= steps; step++) {
      await new Promise((resolve) => setTimeout(resolve, durationMs / steps));
      await session.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: touch(8 + (fraction * width * step) / steps) });
    }
    // A still finger before release: the release speed is that of the last moments.
    await new Promise((resolve) => setTimeout(resolve, 150));
    await session.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: touch(8 + fraction * width) });
    await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await session.detach();
  }

  it("springs back from a slow 30 % swipe and lands on the back target after a 40 % one", async () => {
    const { page, context } = await openSignedIn("/nope", { width: 375, height: 740 }, { hasTouch: true, isMobile: true });
    await swipe(page, 0.3, 600);
    // The sheet settles back over 200 ms and leaves the page where it was.
    await page.waitForFunction(() => document.querySelector(".is-swiping") === null);
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(new URL(page.url()).pathname, "/nope");
    await swipe(page, 0.4, 600);
    await page.waitForFunction(() => location.pathname === "/");
    assert.equal(await page.locator(".route-canvas").getAttribute("data-nav-dir"), "swipe");
    await context.close();
  });
});
