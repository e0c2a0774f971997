// The sign-in gate in Debian's Chromium: signed out at any path the gate shows over it and the path
// stays; once the service goes away the gate's own offline bar says why signing in cannot work.
// BENTHORIX_WEB_DIST and BENTHORIX_CHROMIUM name the parts; screenshots go to BENTHORIX_E2E_OUT.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { launchChromium } from "../test/browser.mjs";
import { startFakeService } from "../test/fake-service/server.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";

describe("sign-in gate in Chromium", { timeout: 120000 }, () => {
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

  async function openSignedOut(path, viewport) {
    const context = await browser.newContext({ viewport });
    const page = await context.newPage();
    await page.goto(`${service.origin}${path}`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    await page.locator(".sign-in-gate").waitFor();
    await page.locator(".boot-veil").waitFor({ state: "detached" });
    return { page, context };
  }

  for (const { width, height } of [
    { width: 375, height: 740 },
    { width: 1400, height: 820 },
  ]) {
    it(`sign-in gate at ${width} px`, async (t) => {
      const { page, context } = await openSignedOut("/plans/abc", { width, height });
      assert.equal(new URL(page.url()).pathname, "/plans/abc", "the path stays");
      assert.equal(await page.getByText("Plan Smarter, Dive Safer").count(), 1);
      assert.equal(await page.locator(".app-frame").count(), 0);
      writeScreenshot(t.name, await page.screenshot());
      await context.close();
    });
  }

  it("sign-in gate with its offline bar", async (t) => {
    const { page, context } = await openSignedOut("/auth", { width: 1400, height: 820 });
    await service.stop();
    try {
      await page.evaluate(() => window.dispatchEvent(new Event("online")));
      await page.getByText("Can't reach Benthorix").waitFor();
      assert.equal(
        await page.locator(".offline-bar__detail").innerText(),
        "Signing in needs a connection. Your saved dives are still on this device.",
      );
      writeScreenshot(t.name, await page.screenshot());
    } finally {
      await service.start();
    }
    await context.close();
  });
});
