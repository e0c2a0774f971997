// The account screens in Debian's Chromium against the fake service: the terms gate, the bot
// check with the fake vendor script, and a new user's way in (create an account through the terms,
// verify it, sign in with a second factor, reset a password). The vendor's script address is
// routed to the fake script; screenshots go to BENTHORIX_E2E_OUT.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, it } from "node:test";

import { launchChromium } from "../test/browser.mjs";
import { TEST_TOTP_SECRET } from "../test/fake-service/accounts.mjs";
import { failure } from "../test/fake-service/envelope.mjs";
import { startFakeService } from "../test/fake-service/server.mjs";
import { totpCode } from "../test/fake-service/totp.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";

const FAKE_SCRIPT = readFileSync(new URL("../test/fake-service/fake-turnstile.js", import.meta.url), "utf8");
const PASSWORD = "correct horse battery";
const WIDTHS = [375, 1400];

describe("account screens in Chromium", { timeout: 300000 }, () => {
  let service;
  let browser;

  before(async () => {
    service = await startFakeService({ testPagesDir: process.env.BENTHORIX_TEST_PAGES });
    service.model.accounts.botCheck.required = true;
    browser = await launchChromium();
  });

  after(async () => {
    await browser?.close();
    await service?.close();
  });

  /**
   * A fresh context on the account test page. Requests that leave the fake service (the vendor's
   * script) get the fake script, or are aborted when `blocked`; `mode` is the fake's start mode.
   */
  async function open(hash, { width = 1400, mode = "verify", blocked = false, session, clock } = {}) {
    const context = await browser.newContext({ viewport: { width, height: 900 } });
    if (clock !== undefined) await context.clock.install({ time: clock });
    await context.route(
      (url) => url.hostname !== "127.0.0.1",
      (route) => (blocked ? route.abort() : route.fulfill({ status: 200, contentType: "text/javascript", body: FAKE_SCRIPT })),
    );
    await context.addInitScript((start) => {
      window.__fakeTurnstileMode = start;
    }, mode);
    if (session) {
      await context.addInitScript(({ token, user }) => {
        if (sessionStorage.getItem("seeded")) return;
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem("benthorix.auth.token", token);
        localStorage.setItem("benthorix.auth.user", JSON.stringify(user));
      }, session);
    }
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`${service.origin}/__test/account.html${hash}`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    return { page, context, errors };
  }

  const codeInto = async (page, group, code) => {
    await page.getByRole("group", { name: group }).getByRole("textbox").first().click();
    await page.keyboard.type(code);
  };

  it("puts the terms gate before a user who accepted no version, and lets them accept it", async (t) => {
    for (const width of WIDTHS) {
      const session = service.model.seedSession({ email: `terms-${width}@example.com`, acceptedTermsVersion: null });
      const { page, context, errors } = await open("#auth", { width, session });
      const gate = page.getByRole("dialog", { name: "Updated Terms of Use" });
      await gate.waitFor();
      const accept = page.getByRole("button", { name: "Accept & continue" });
      assert.equal(await accept.isDisabled(), true);
      writeScreenshot(`${t.name} ${width}`, await page.screenshot());
      await page.getByRole("button", { name: "Decline & sign out" }).click();
      await page.getByRole("group", { name: "Confirm sign out" }).waitFor();
      writeScreenshot(`${t.name} decline ${width}`, await page.screenshot());
      await page.getByRole("button", { name: "Back to terms" }).click();
      await page.getByRole("region", { name: "Updated Terms of Use" }).evaluate((region) => {
        region.scrollTop = region.scrollHeight;
      });
      await page.waitForFunction(() => !document.querySelector(".terms-gate-modal .btn-primary")?.disabled);
      await accept.click();
      await gate.waitFor({ state: "detached" });
      const sent = service.requestsTo("/api/users/me/accept-terms", "POST").at(-1);
      assert.deepEqual(sent.body, { version: "1.0" });
      assert.equal(sent.headers.authorization, `Bearer ${session.token}`);
      assert.deepEqual(errors, []);
      await context.close();
    }
  });

  it("runs the bot check of one protected form through its states", async (t) => {
    for (const width of WIDTHS) {
      const states = {};
      // Verified: the form sends the widget's token.
      {
        const { page, context } = await open("#botcheck", { width });
        await page.locator('.turnstile[data-state="verified"]').waitFor();
        states.verified = await page.screenshot();
        const before = service.model.accounts.botCheck.seen.length;
        await page.getByRole("button", { name: "Send" }).click();
        await page.locator("output").filter({ hasText: /./ }).waitFor();
        const seen = service.model.accounts.botCheck.seen.slice(before);
        assert.equal(seen.length, 1);
        assert.match(seen[0].token, /^fake-turnstile-\w+-\d+$/);
        await context.close();
      }
      {
        const { page, context } = await open("#botcheck", { width, mode: "wait" });
        await page.locator('.turnstile[data-state="checking"]').waitFor();
        assert.equal(await page.getByRole("button", { name: "Send" }).isDisabled(), true);
        states.checking = await page.screenshot();
        await context.close();
      }
      {
        const { page, context } = await open("#botcheck", { width, mode: "interactive" });
        await page.locator('.turnstile[data-state="interactive"]').waitFor();
        await page.getByText("Tick the box below to continue").waitFor();
        states.interactive = await page.screenshot();
        await page.getByRole("checkbox", { name: "Verify you are human" }).click();
        await page.locator('.turnstile[data-state="verified"]').waitFor();
        await context.close();
      }
      {
        const { page, context } = await open("#botcheck", { width, blocked: true });
        await page.locator('.turnstile[data-state="failed"]').waitFor();
        await page.getByText("Check did not complete").waitFor();
        await page.getByText("The security check could not finish. Reload the page and try again.").waitFor();
        assert.equal(await page.getByRole("button", { name: "Send" }).isDisabled(), true);
        states.failed = await page.screenshot();
        await context.close();
      }
      for (const [state, png] of Object.entries(states)) writeScreenshot(`${t.name} ${state} ${width}`, png);
    }
  });

  it("takes a new user in: create an account through the terms, verify, sign in with a second factor", async (t) => {
    service.model.accounts.create({ email: "totp-user@example.com", totp: true, recoveryCodes: ["aaaaa-bbbbb"], firstName: "Tess" });
    for (const width of WIDTHS) {
      const { page, context, errors } = await open("#auth", { width });
      await page.getByRole("heading", { name: "Sign in" }).waitFor();
      await page.locator('.turnstile[data-state="verified"]').waitFor();
      writeScreenshot(`${t.name} sign-in form ${width}`, await page.screenshot({ fullPage: true }));

      await page.getByRole("radio", { name: "Create account" }).click();
      await page.getByLabel("First name").fill("Nia");
      await page.getByLabel("Last name").fill("Reef");
      const email = `nia-${width}@example.com`;
      await page.getByLabel("Email").fill(email);
      await page.getByLabel("Password", { exact: true }).fill("a long password");
      await page.locator('.turnstile[data-state="verified"]').waitFor();
      writeScreenshot(`${t.name} create-account form ${width}`, await page.screenshot({ fullPage: true }));
      assert.equal(await page.getByRole("button", { name: "Create account", exact: true }).isDisabled(), true);
      await page.getByRole("checkbox").click();
      const terms = page.getByRole("dialog", { name: "Terms of Use" });
      await terms.waitFor();
      writeScreenshot(`${t.name} terms modal ${width}`, await page.screenshot());
      await page.getByRole("region", { name: "Terms of Use" }).evaluate((region) => {
        region.scrollTop = region.scrollHeight;
      });
      await page.getByRole("button", { name: "Accept & continue" }).click();
      await terms.waitFor({ state: "detached" });
      assert.equal(await page.getByRole("checkbox").isChecked(), true);
      await page.getByRole("button", { name: "Create account", exact: true }).click();

      await page.getByRole("heading", { name: "Verify your email" }).waitFor();
      await page.getByText("Resend available in").waitFor();
      writeScreenshot(`${t.name} verification view ${width}`, await page.screenshot({ fullPage: true }));
      const registered = service.requestsTo("/api/auth/register", "POST").at(-1);
      assert.equal(registered.body.acceptedTermsVersion, "1.0");
      assert.match(registered.headers["cf-turnstile-response"], /^fake-turnstile-/);
      await codeInto(page, "Verification code", service.model.accounts.lastCode(email, "verifyEmail"));
      await page.getByRole("heading", { name: "Account" }).waitFor();
      assert.equal(await page.getByRole("dialog").count(), 0, "no terms gate: the registration accepted them");

      await page.getByRole("button", { name: "Sign out" }).click();
      await page.getByRole("heading", { name: "Sign in" }).waitFor();
      await page.getByLabel("Email").fill("totp-user@example.com");
      await page.getByLabel("Password", { exact: true }).fill(PASSWORD);
      await page.locator('.turnstile[data-state="verified"]').waitFor();
      await page.getByRole("button", { name: "Sign in", exact: true }).click();
      await page.getByRole("heading", { name: "Two-factor sign-in" }).waitFor();
      assert.equal(await page.getByRole("radiogroup", { name: "Second factor" }).count(), 0);
      await page.getByRole("button", { name: "Use a recovery code" }).waitFor();
      writeScreenshot(`${t.name} two-factor view ${width}`, await page.screenshot({ fullPage: true }));
      await codeInto(page, "Authentication code", totpCode(TEST_TOTP_SECRET, service.model.accounts.now()));
      await page.getByRole("heading", { name: "Account" }).waitFor();
      assert.deepEqual(errors, []);
      await context.close();
    }
  });

  it("resets a password: a reload returns within 10 minutes, the limits, and the second factor", async (t) => {
    const email = "reset@example.com";
    service.model.accounts.create({ email, totp: true });
    const start = Date.now();
    service.model.accounts.setTime(start);
    const { page, context, errors } = await open("#auth", { width: 1400, clock: start });
    await page.getByLabel("Email").fill(email);
    await page.getByRole("button", { name: "Forgot password?" }).click();
    await page.getByRole("heading", { name: "Reset your password" }).waitFor();
    await page.locator('.turnstile[data-state="verified"]').waitFor();
    await page.getByRole("button", { name: "Send code" }).click();
    await page.getByRole("heading", { name: "Check your email" }).waitFor();
    writeScreenshot(`${t.name} confirm step 1400`, await page.screenshot({ fullPage: true }));
    assert.match(service.requestsTo("/api/auth/password-reset/request", "POST").at(-1).headers["cf-turnstile-response"], /^fake-turnstile-/);

    await page.reload();
    await page.getByRole("heading", { name: "Check your email" }).waitFor();
    await page.getByText(email).waitFor();

    await context.clock.fastForward("10:01");
    service.model.accounts.advance(601_000);
    await page.reload();
    await page.getByRole("heading", { name: "Sign in" }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("benthorix.auth.reset")), null);

    // A new code, then the service's limits.
    await page.getByLabel("Email").fill(email);
    await page.getByRole("button", { name: "Forgot password?" }).click();
    await page.locator('.turnstile[data-state="verified"]').waitFor();
    await page.getByRole("button", { name: "Send code" }).click();
    await page.getByRole("heading", { name: "Check your email" }).waitFor();
    const code = service.model.accounts.lastCode(email, "passwordReset");
    await codeInto(page, "Reset code", code);
    await page.getByLabel("New password").fill("a brand new password");
    service.fail({ method: "POST", path: "/api/auth/password-reset/confirm" }, failure(429, "too_many_attempts", "Slow down."));
    await page.getByRole("button", { name: "Reset password" }).click();
    await page.getByText("Too many reset attempts. Wait a few minutes, then try again.").waitFor();
    await page.getByRole("heading", { name: "Check your email" }).waitFor();

    await page.getByRole("button", { name: "Reset password" }).click();
    await page.getByRole("heading", { name: "Confirm it’s you" }).waitFor();
    service.fail({ method: "POST", path: "/api/auth/password-reset/confirm" }, failure(400, "too_many_attempts", "Too many."));
    await codeInto(page, "Authenticator code", "000000");
    await page.getByText("Too many incorrect codes. Send a new code, then try again.").waitFor();
    await page.getByRole("heading", { name: "Check your email" }).waitFor();

    await page.getByRole("button", { name: "Reset password" }).click();
    await page.getByRole("heading", { name: "Confirm it’s you" }).waitFor();
    writeScreenshot(`${t.name} second factor 1400`, await page.screenshot({ fullPage: true }));
    await codeInto(page, "Authenticator code", totpCode(TEST_TOTP_SECRET, service.model.accounts.now()));
    await page.getByRole("heading", { name: "Account" }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("benthorix.auth.reset")), null);
    assert.deepEqual(errors, []);
    await context.close();
    service.model.accounts.setTime(undefined);
  });

  it("shows a failed bot check on the sign-in form", async (t) => {
    for (const width of WIDTHS) {
      const { page, context } = await open("#auth", { width, blocked: true });
      await page.getByText("The security check could not finish. Reload the page and try again.").waitFor();
      assert.equal(await page.getByRole("button", { name: "Sign in", exact: true }).isDisabled(), true);
      writeScreenshot(`${t.name} ${width}`, await page.screenshot({ fullPage: true }));
      await context.close();
    }
  });
});
