// Sign-out in the application in Debian's Chromium while the service cannot be reached: the page is
// signed out at once, a restart restores no session, and the service's sign-out is sent once it is
// back, the token used for nothing else meanwhile. BENTHORIX_WEB_DIST and BENTHORIX_CHROMIUM name the
// parts; screenshots go to BENTHORIX_E2E_OUT.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { launchChromium } from "../test/browser.mjs";
import { startFakeService } from "../test/fake-service/server.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";
import { accountUser, seededSessionScript } from "../test/session.mjs";
import { until } from "../test/until.mjs";

describe("sign-out in Chromium", { timeout: 180000 }, () => {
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

  const ready = async (page) => {
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    await page.locator(".boot-veil").waitFor({ state: "detached" });
  };

  it("signs out offline at once, restores no session after a reload, and tells the service once it is back", async () => {
    const { user, token } = service.model.seedSession(accountUser({ email: "leaving@x.io", firstName: "Lee", lastName: "Diver" }));
    service.model.users.set(user.id, accountUser(user));
    const context = await browser.newContext({ viewport: { width: 1400, height: 820 } });
    // The seeded session is put on the device once; a reload must find it as the page left it.
    await context.addInitScript(`if (!sessionStorage.getItem("seeded")) { sessionStorage.setItem("seeded", "1"); ${seededSessionScript(token, accountUser(user))} }`);
    const page = await context.newPage();
    await page.goto(`${service.origin}/auth`);
    await ready(page);
    await page.getByText("You’re signed in to Benthorix.").waitFor();

    // Every service call is dropped from here on; the page itself still loads.
    service.drop({ path: /^\/api\// }, 100000);
    const signedOutAt = service.received.length;
    await page.getByRole("button", { name: "Sign out" }).click();
    await page.locator(".sign-in-gate").waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("benthorix.auth.token")), null);
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem("benthorix.auth.signOutPending"))), [token]);
    assert.ok(service.model.userForToken(token), "the service has not heard of the sign-out");
    writeScreenshot("sign-out offline 1400", await page.screenshot());

    await page.reload();
    await ready(page);
    await page.locator(".sign-in-gate").waitFor();
    assert.equal(await page.getByText("You’re signed in to Benthorix.").count(), 0);

    // The service is back: the health probe finds it and the kept sign-out goes.
    service.clearFaults();
    await until(() => !service.model.userForToken(token), "the sign-out reached the service", 90000);
    await until(async () => (await page.evaluate(() => localStorage.getItem("benthorix.auth.signOutPending"))) === null, "the kept sign-out dropped", 30000);
    const withToken = service.received.slice(signedOutAt).filter((request) => request.headers?.authorization === `Bearer ${token}`);
    assert.deepEqual([...new Set(withToken.map((request) => `${request.method} ${request.path}`))], ["POST /api/auth/logout"]);
    writeScreenshot("sign-out sent 1400", await page.screenshot());
    await context.close();
  });
});
