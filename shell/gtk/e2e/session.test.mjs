// The signed-in desktop window end to end: the real program inside a keyring session of its own
// under Xvfb, driven through WebKitWebDriver against the fake service, restarted where a case needs
// it. The session token lives in the keyring, the plans and defaults in the web view's own storage,
// and the engine runs in the program.
// BENTHORIX_DESKTOP_BIN and BENTHORIX_CLI_BIN name the programs, BENTHORIX_E2E_OUT the folder for
// the screenshots.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { DESKTOP_ORIGIN } from "../../../frontend/test/fake-service/server.mjs";
import { engineStopRows, SCHEDULE_ROWS_SCRIPT } from "../../../frontend/test/schedule-rows.mjs";
import { writeScreenshot } from "../../../frontend/test/screenshots.mjs";
import { waitFor } from "./desktop_driver.mjs";
import { frontendModule, pageOf, startDesktopSession } from "./desktop_session.mjs";

const TOKEN_KEY = "benthorix.auth.token";
const BOT_CHECK_HEADER = "cf-turnstile-response";
const PASSWORD = "correct horse battery";
const SIGN_IN_EMAIL = "sign-in@example.com";

// Signed in, the frame shows with no veil and no gate.
const SIGNED_IN = `done(document.documentElement.dataset.ready === "true" && !document.querySelector(".boot-veil") &&
  document.querySelector(".app-frame") && !document.querySelector(".sign-in-gate") ? true : undefined)`;
const SIGNED_OUT = `done(!document.querySelector(".boot-veil") && document.querySelector(".sign-in-gate") ? true : undefined)`;
// Every local-storage value that holds the text.
const STORED_WITH = `done(Object.keys(localStorage).filter((key) => (localStorage.getItem(key) ?? "").includes(arguments[0])))`;

describe("signed-in desktop session", { timeout: 600000 }, () => {
  let session;
  let page;
  let reference;
  // The account the page signs in to; the reference dive waits for it on the service.
  let signInUser;

  const bearerRequests = (path, token) =>
    session.service.requestsTo(path).filter((entry) => entry.headers.authorization === `Bearer ${token}`);
  const servicePlan = (name) => [...session.service.model.plans.values()].find((plan) => plan.name === name && plan.ownerId === signInUser.id);
  // The page asks the service at once instead of at its next probe.
  const reprobe = () => page.run("window.dispatchEvent(new Event('online')); done(true)");
  const panel = ["complementary", "Plans"];
  // Offline, the frame marks the Assistant unavailable.
  const goOffline = async () => {
    await session.stopService();
    await reprobe();
    await page.until("the page to go offline", `done(document.querySelector(".nav-item--unavailable") ? true : undefined)`);
  };
  const goOnline = async () => {
    await session.startService();
    await reprobe();
    await page.until("the page to be back online", `done(document.querySelector(".nav-item--unavailable") ? undefined : true)`);
  };

  // A case's body; on a failure the window as it was goes to the screenshots too.
  const shown = (body) => async (t) => {
    try {
      await body(t);
    } catch (error) {
      const shot = session?.running ? await page.screenshot().catch(() => undefined) : undefined;
      if (shot) writeScreenshot(`failed ${t.name}`, shot);
      throw error;
    }
  };

  async function createPlan(name, { online }) {
    const nameField = { label: "Dive Name", within: ["dialog", "New Dive Plan"] };
    await page.clickFor({ role: "button", name: "New plan", within: panel }, nameField);
    await page.fill(nameField, name);
    await page.click({ role: "button", name: "Next →", within: ["dialog", "New Dive Plan"] });
    if (online) await page.click({ role: "button", name: "Create plan →", within: ["dialog", "Invite your team"] });
    await page.find({ role: "heading", name });
    // The new plan's first computation moves the page on to its Review step: wait for it.
    await page.until(`the first computation of ${name}`, `const row = [...document.querySelectorAll(".plan-row")].find((r) => r.textContent.startsWith(arguments[0]));
      done(row && !row.textContent.includes("No plan computed") ? true : undefined)`, [name], 60000);
  }

  // A plan with a stored summary opens on the Review step; the sections are on the Plan step.
  async function openSection(tab) {
    await page.clickFor({ role: "button", name: "Plan", within: ["navigation", "Planner steps"] }, { role: "tab", name: tab });
    await page.clickFor({ role: "tab", name: tab }, { css: `.plan-section__title`, text: tab });
  }

  before(async () => {
    session = await startDesktopSession({ seed: true });
    page = pageOf(session.driver);
    signInUser = session.service.model.accounts.create({ email: SIGN_IN_EMAIL, firstName: "Sam", lastName: "Signin", password: PASSWORD });
    // The reference trimix dive, as the page itself stores and plans it.
    reference = await frontendModule(`
      import { TRIMIX_REFERENCE } from "./results/testdata/plans";
      import { encodePlanPayload } from "./planner/plan-payload";
      import { buildPlanInput } from "./planner/plan-input";
      export const payload = encodePlanPayload({ ...TRIMIX_REFERENCE, id: crypto.randomUUID() });
      export const name = TRIMIX_REFERENCE.meta.name;
      export const input = buildPlanInput(TRIMIX_REFERENCE.levels, TRIMIX_REFERENCE.gasMixes, TRIMIX_REFERENCE.config);
    `);
    session.service.model.addPlan({ ownerId: signInUser.id, name: reference.name, payload: reference.payload });
    await session.launch();
  });

  after(async () => {
    await session?.close();
  });

  it("restores the keyring's session with its bearer, keeps the token out of local storage, and again after a restart", shown(async () => {
    const { token } = session.account;
    await page.until("the signed-in frame", SIGNED_IN);
    const first = bearerRequests("/api/auth/me", token);
    assert.ok(first.length >= 1, "the restore asked the service for the account with the keyring's token");
    assert.equal(first[0].headers.origin, DESKTOP_ORIGIN);
    assert.equal(await page.run(`done(localStorage.getItem("${TOKEN_KEY}"))`), null);
    assert.deepEqual(await page.run(STORED_WITH, [token]), [], "no stored value holds the token");
    writeScreenshot("desktop session restored from the keyring", await page.screenshot());

    await session.restart();
    await page.until("the signed-in frame after the restart", SIGNED_IN);
    await waitFor("the restore's request after the restart", () => (bearerRequests("/api/auth/me", token).length > first.length ? true : undefined));
    assert.equal(await page.run(`done(localStorage.getItem("${TOKEN_KEY}"))`), null);
  }));

  it("signs in through the page without a bot check, keeps the token in the keyring only, and restores it after a restart", shown(async () => {
    await page.go("/auth");
    await page.click({ role: "button", name: "Sign out" });
    await page.until("the sign-in gate", SIGNED_OUT);
    assert.equal(await session.cli("session_token_get"), null, "signing out cleared the keyring");

    await page.find({ label: "Email" });
    assert.equal(await page.has({ css: ".turnstile, iframe, script[src*='turnstile']" }), false, "no bot-check widget or script");
    await page.fill({ label: "Email" }, SIGN_IN_EMAIL);
    await page.fill({ label: "Password" }, PASSWORD);
    writeScreenshot("desktop sign-in form", await page.screenshot());
    await page.click({ css: "form.auth-form button[type=submit]" });
    await page.until("the signed-in frame after signing in", SIGNED_IN);

    const logins = session.service.requestsTo("/api/auth/login", "POST");
    assert.equal(logins.length, 1);
    assert.equal(logins[0].body.email, SIGN_IN_EMAIL);
    assert.deepEqual(
      session.service.received.filter((entry) => BOT_CHECK_HEADER in entry.headers).map((entry) => entry.path),
      [],
      "no request carries the bot-check header",
    );
    const token = await session.cli("session_token_get");
    assert.equal(typeof token, "string");
    assert.equal(session.service.model.userForToken(token)?.email, SIGN_IN_EMAIL, "the keyring holds the token the service issued");
    assert.equal(await page.run(`done(localStorage.getItem("${TOKEN_KEY}"))`), null);
    assert.deepEqual(await page.run(STORED_WITH, [token]), []);
    writeScreenshot("desktop signed in through the page", await page.screenshot());

    const before = bearerRequests("/api/auth/me", token).length;
    await session.restart();
    await page.until("the signed-in frame after the restart", SIGNED_IN);
    await waitFor("the restore's request", () => (bearerRequests("/api/auth/me", token).length > before ? true : undefined));
    assert.equal(session.service.requestsTo("/api/auth/login", "POST").length, 1, "no second sign-in");
    assert.equal(await page.has({ css: ".sign-in-gate" }), false);
  }));

  it("keeps a plan created and one deleted while the service is down across a restart, and sends both once it is back", shown(async () => {
    await page.go("/plans");
    // The reference dive of the account arrived with the sign-in.
    await page.find({ role: "button", name: reference.name, prefix: true, within: panel });
    await createPlan("Doomed reef", { online: true });
    await waitFor("the plan on the service", () => servicePlan("Doomed reef"));
    const doomed = servicePlan("Doomed reef");
    // Linked on the device: the page pushes the plan to its new server copy.
    await waitFor("the push to the new server copy", () => (session.service.requestsTo(`/api/plans/${doomed.id}`, "PATCH").length > 0 ? true : undefined));

    await goOffline();
    await page.click({ role: "button", name: "Delete Doomed reef", within: panel });
    await page.click({ role: "button", name: "Delete", within: ["dialog", "Delete Plan"] });
    await waitFor("the deleted row to go", async () => ((await page.has({ role: "button", name: "Doomed reef", prefix: true, within: panel })) ? undefined : true));
    await createPlan("Offline wreck", { online: false });
    writeScreenshot("desktop plans changed while the service is down", await page.screenshot());

    await session.restart();
    await page.until("the signed-in frame after the restart", SIGNED_IN);
    await page.go("/plans");
    await page.find({ role: "button", name: "Offline wreck", prefix: true, within: panel });
    assert.equal(await page.has({ role: "button", name: "Doomed reef", prefix: true, within: panel }), false, "the deleted plan stays gone");
    // A restart without the service may still land on the start page a moment later.
    await page.go("/plans");
    await page.find({ role: "button", name: "Offline wreck", prefix: true, within: panel });
    writeScreenshot("desktop plans after a restart while the service is down", await page.screenshot());

    const deletesBefore = session.service.requestsTo(`/api/plans/${doomed.id}`, "DELETE").length;
    assert.equal(deletesBefore, 0);
    await goOnline();
    await waitFor("the offline plan on the service", () => servicePlan("Offline wreck"));
    await waitFor("the delete on the service", () => (session.service.model.plans.has(doomed.id) ? undefined : true));
    // The list the page pulls again does not bring the deleted plan back.
    await reprobe();
    await page.find({ role: "button", name: "Offline wreck", prefix: true, within: panel });
    assert.equal(await page.has({ role: "button", name: "Doomed reef", prefix: true, within: panel }), false);
    assert.equal(session.service.requestsTo(`/api/plans/${doomed.id}`, "DELETE").length, 1, "one DELETE");
    assert.equal(session.service.requestsTo("/api/plans", "POST").filter((entry) => entry.body?.name === "Offline wreck").length, 1, "one creation");
  }));

  it("seeds the next new plan with the Working SAC entered in another plan, after a restart", shown(async () => {
    // With the service down the defaults can only come from the web view's own storage.
    await goOffline();
    await page.click({ role: "button", name: "Offline wreck", prefix: true, within: panel });
    await page.find({ role: "heading", name: "Offline wreck" });
    await openSection("Work Rates");
    const sac = { label: "Working SAC (L/min)", prefix: true };
    await page.fill(sac, "17");
    await page.leave(sac);
    await page.until("the defaults saved", `done(/"workingSacLPerMin":17\\b/.test(localStorage.getItem("benthorix.plannerDefaults.v1") ?? "") || undefined)`);

    await session.restart();
    await page.until("the signed-in frame after the restart", SIGNED_IN);
    await page.go("/plans");
    await createPlan("Next morning", { online: false });
    await openSection("Work Rates");
    assert.equal(await page.value(sac), "17");
    writeScreenshot("desktop new plan seeded with the working sac", await page.screenshot());
  }));

  it("plans the reference trimix dive in the program while the service is down, and shows its schedule", shown(async () => {
    await goOffline();
    const engineCalls = session.service.requestsTo("/api/engine/plan_dive").length;
    await page.click({ role: "button", name: reference.name, prefix: true, within: panel });
    await page.find({ role: "heading", name: reference.name });
    await page.clickFor({ role: "button", name: "Review", within: ["navigation", "Planner steps"] }, { role: "tab", name: "Schedule" });
    await page.clickFor({ role: "tab", name: "Schedule" }, { role: "radio", name: "Advanced" });
    await page.click({ role: "radio", name: "Advanced" });
    await page.until("the schedule", `done(document.querySelector(".schedule-table--advanced tbody tr") ? true : undefined)`, undefined, 60000);

    const printed = await session.cli("plan_dive", { input: reference.input });
    const stops = (await page.run(`done(${SCHEDULE_ROWS_SCRIPT})`))
      .filter((cells) => cells[1] === "Stop")
      .map((cells) => [cells[0], cells[2], cells[3], cells[4]]);
    assert.deepEqual(stops, engineStopRows(printed.steps));
    assert.equal(stops[0][0], "33");
    assert.equal(session.service.requestsTo("/api/engine/plan_dive").length, engineCalls, "no engine call went to the service");
    writeScreenshot("desktop schedule of the reference dive while the service is down", await page.screenshot());
    await goOnline();
  }));
});
