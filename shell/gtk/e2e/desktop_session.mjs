// A signed-in desktop session for the desktop suites: the fake service on 127.0.0.1, a private
// session bus with an unlocked keyring of its own (shell/e2e/keyring-session.sh, which seeds the
// session token), the real program under its own Xvfb driven through WebKitWebDriver, and restarts
// of the program and of the service. The driver lives inside the keyring session, so a restart of
// the program (a new WebDriver session) keeps the keyring and the XDG folders, and with them the web
// view's own storage.
import { execFile, spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { promisify } from "node:util";

import { startFakeService } from "../../../frontend/test/fake-service/server.mjs";
import { freePort, startXvfb, waitFor, WebDriverClient } from "./desktop_driver.mjs";

const run = promisify(execFile);
const keyringSession = fileURLToPath(new URL("../../e2e/keyring-session.sh", import.meta.url));
// What stays up across restarts of the program: the driver and the session around it.
const SESSION_PROCESSES = new Set(["WebKitWebDriver", "gnome-keyring-d", "bash", "sh", "dbus-daemon", "dbus-run-sessio"]);

/**
 * Starts the fake service, the keyring session and the driver. With `seed` ({ user, token }, or
 * true for a new seeded account) the keyring holds that account's token before the program first
 * starts; call `launch()` to start the program.
 */
export async function startDesktopSession({ seed } = {}) {
  const binary = process.env.BENTHORIX_DESKTOP_BIN;
  const cli = process.env.BENTHORIX_CLI_BIN;
  if (!binary || !cli) throw new Error("BENTHORIX_DESKTOP_BIN and BENTHORIX_CLI_BIN name the desktop binary and benthorix-cli");
  const xvfb = await startXvfb();
  const service = await startFakeService();
  const account = seed === true ? service.model.seedSession({ email: "desk@example.com", firstName: "Dana", lastName: "Desk" }) : seed;

  const home = mkdtempSync(join(tmpdir(), "benthorix-session-e2e-"));
  const busFile = join(home, "bus-address");
  const port = await freePort();
  // The folders keyring-session.sh sets from BENTHORIX_KEYRING_HOME, and the log's state folder.
  const folders = {
    XDG_DATA_HOME: join(home, "data"),
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_CACHE_HOME: join(home, "cache"),
    XDG_RUNTIME_DIR: join(home, "run"),
    XDG_STATE_HOME: join(home, "state"),
  };
  const env = {
    ...process.env,
    ...xvfb.env,
    BENTHORIX_API_BASE_URL: service.origin,
    BENTHORIX_KEYRING_HOME: home,
    XDG_STATE_HOME: folders.XDG_STATE_HOME,
  };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  delete env.BENTHORIX_KEYRING_SESSION;
  const seedArgs = account ? ["--seed-token", account.token, "--cli", cli] : [];
  // The driver inside the session; it notes the session's bus address for the CLI calls.
  const keyring = spawn(
    keyringSession,
    [...seedArgs, "--", "sh", "-c", 'printf "%s" "$$" > "$0.pid" && printf "%s" "$DBUS_SESSION_BUS_ADDRESS" > "$0.part" && mv "$0.part" "$0" && exec WebKitWebDriver --port="$1"', busFile, String(port)],
    { env, stdio: ["ignore", "inherit", "inherit"] },
  );
  const keyringEnded = new Promise((resolve) => keyring.once("exit", resolve));
  const driver = new WebDriverClient(`http://127.0.0.1:${port}`);
  try {
    await waitFor("the keyring session's driver", async () => {
      if (keyring.exitCode !== null) throw new Error(`keyring-session.sh ended with ${keyring.exitCode}`);
      return (await driver.call("GET", "/status")).ready ? true : undefined;
    }, 30000);
  } catch (error) {
    try {
      process.kill(Number(readFileSync(`${busFile}.pid`, "utf8")), "SIGTERM");
    } catch {
      keyring.kill();
    }
    await service.close();
    xvfb.server.kill();
    throw error;
  }
  const sessionEnv = { ...env, ...folders, DBUS_SESSION_BUS_ADDRESS: readFileSync(busFile, "utf8") };
  const runtimeMarker = `XDG_RUNTIME_DIR=${folders.XDG_RUNTIME_DIR}`;

  // The program's processes: those of the session's folders that are not the session itself
  // (the program and the web view's processes, which write its storage until they end).
  function programProcesses() {
    const found = [];
    for (const entry of readdirSync("/proc")) {
      if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
      try {
        if (!readFileSync(`/proc/${entry}/environ`, "latin1").split("\0").includes(runtimeMarker)) continue;
        if (SESSION_PROCESSES.has(readFileSync(`/proc/${entry}/comm`, "utf8").trim())) continue;
        found.push(Number(entry));
      } catch {
        // gone meanwhile
      }
    }
    return found;
  }

  const session = {
    service,
    account,
    driver,
    home,
    env: sessionEnv,
    starts: 0,
    get running() {
      return driver.session !== undefined;
    },

    /** Starts the program (a new WebDriver session) and waits until its page reports ready. */
    async launch() {
      if (driver.session) throw new Error("the program is already running");
      await driver.open(binary);
      session.starts++;
      // The whole screen, wide enough for the desktop layout with its side panel.
      await driver.call("POST", `/session/${driver.session}/window/rect`, { x: 0, y: 0, width: 1280, height: 800 });
      await waitFor("the page to report ready", async () =>
        (await driver.inPage("done(document.documentElement.dataset.ready === 'true' || undefined)")) ?? undefined,
      30000);
      // Until the splash hands over, the main window is hidden and its screenshots are blank.
      await waitFor("the main window to be shown", async () =>
        (await driver.inPage("done(document.visibilityState === 'visible' || undefined)")) ?? undefined,
      30000);
    },

    /** Ends the program and waits until none of its processes is left. */
    async quit() {
      if (!driver.session) return;
      await driver.call("DELETE", `/session/${driver.session}`).catch(() => {});
      driver.session = undefined;
      await waitFor("the program's processes to end", () => (programProcesses().length === 0 ? true : undefined), 30000);
    },

    async restart() {
      await session.quit();
      await session.launch();
    },

    /** Runs a benthorix-cli command inside the keyring session; its JSON answer. */
    async cli(command, args = {}) {
      const child = run(cli, [command], { env: sessionEnv, maxBuffer: 64 * 1024 * 1024 });
      child.child.stdin.end(JSON.stringify(args));
      const { stdout } = await child;
      return JSON.parse(stdout);
    },

    /** The service goes down (no answer at all) and comes back on the same origin. */
    stopService: () => service.stop(),
    startService: () => service.start(),

    /** Logs of the program so far. */
    logText() {
      try {
        return readFileSync(join(folders.XDG_STATE_HOME, "benthorix", "logs", "Benthorix.log"), "utf8");
      } catch {
        return "";
      }
    },

    async close() {
      await session.quit().catch(() => {});
      // Ending the driver ends the script's command: its clean-up ends the keyring daemon, and
      // then the session bus goes.
      try {
        process.kill(Number(readFileSync(`${busFile}.pid`, "utf8")), "SIGTERM");
      } catch {
        keyring.kill();
      }
      await keyringEnded;
      await service.close();
      if (xvfb.server.exitCode === null && xvfb.server.signalCode === null) {
        const ended = new Promise((resolve) => xvfb.server.once("exit", resolve));
        xvfb.server.kill();
        await ended;
      }
      rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    },
  };
  return session;
}

// Finds one visible element in the page as a user names it: `role` with an accessible `name`
// (exact, or a prefix with `prefix`), a form field by its `label`, or a CSS `css` selector (with the
// `text` it shows), inside
// the dialog, region or side panel named by `within`. Answers the element, or undefined.
const LOCATE = `
const spec = arguments[0];
const textOf = (el) => (el.textContent || "").replace(/\\s+/g, " ").trim();
const nameOf = (el) => {
  const ids = el.getAttribute("aria-labelledby");
  if (ids) return ids.split(/\\s+/).map((id) => textOf(document.getElementById(id) || document.createElement("i"))).join(" ").trim();
  const label = el.getAttribute("aria-label");
  if (label) return label.trim();
  if (el.labels && el.labels.length > 0) return textOf(el.labels[0]);
  return textOf(el);
};
const ROLES = {
  button: "button, [role=button]", tab: "[role=tab]", radio: "[role=radio], input[type=radio]", option: "[role=option]",
  dialog: "[role=dialog], dialog", heading: "h1, h2, h3, h4, [role=heading]", complementary: "aside, [role=complementary]",
  region: "section[aria-label], section[aria-labelledby], [role=region]", status: "[role=status]", alert: "[role=alert]", navigation: "nav, [role=navigation]",
};
const visible = (el) => el.getClientRects().length > 0;
const named = (el, name) => (spec.prefix ? nameOf(el).startsWith(name) : nameOf(el) === name);
let scopes = [document];
if (spec.within) {
  const [role, name] = spec.within;
  scopes = [...document.querySelectorAll(ROLES[role])].filter((el) => visible(el) && nameOf(el) === name);
}
let found = [];
for (const scope of scopes) {
  if (spec.css) found.push(...[...scope.querySelectorAll(spec.css)].filter((el) => spec.text === undefined || textOf(el) === spec.text));
  else if (spec.label) found.push(...[...scope.querySelectorAll("input, textarea, select")].filter((el) => named(el, spec.label)));
  else found.push(...[...scope.querySelectorAll(ROLES[spec.role])].filter((el) => named(el, spec.name)));
}
found = found.filter(visible);
done(found.length > 0 ? found[0] : undefined);
`;

/** The page of a running program, driven as a user would: by roles, names and labels. */
export function pageOf(driver) {
  const path = (rest) => `/session/${driver.session}${rest}`;
  const elementId = (element) => Object.values(element)[0];
  const page = {
    run: (script, args) => driver.inPage(script, args),
    /** Waits until `script` calls done() with something other than undefined, and answers it. */
    until: (what, script, args, limitMs = 30000) => waitFor(what, async () => (await driver.inPage(script, args)) ?? undefined, limitMs),
    find: (spec, limitMs = 30000) =>
      waitFor(`the element ${JSON.stringify(spec)}`, async () => (await driver.inPage(LOCATE, [spec])) ?? undefined, limitMs),
    async has(spec) {
      return (await driver.inPage(LOCATE, [spec])) != null;
    },
    // Clicks once the element takes the click: a page that is still drawing may replace it or
    // cover it for a moment.
    async click(spec) {
      await waitFor(`a click on ${JSON.stringify(spec)}`, async () => {
        const element = await page.find(spec);
        await driver.call("POST", path(`/element/${elementId(element)}/click`), {});
        return true;
      });
    },
    /** Clicks until `then` shows: a click on a control the page redraws meanwhile may be lost. */
    async clickFor(spec, then) {
      await waitFor(`${JSON.stringify(then)} after a click on ${JSON.stringify(spec)}`, async () => {
        if (!(await page.has(then))) await page.click(spec);
        return (await page.find(then, 3000).catch(() => undefined)) ? true : undefined;
      });
    },
    /** Replaces a field's text by typing, as a user selecting it and typing over it would. */
    async fill(spec, text) {
      const element = await page.find(spec);
      await driver.call("POST", path(`/element/${elementId(element)}/click`), {});
      await driver.inPage("arguments[0].select(); done(true)", [element]);
      await driver.call("POST", path(`/element/${elementId(element)}/value`), { text: `\uE017${text}` });
    },
    /** Presses Tab in the focused element, so that a field commits on leaving. */
    async leave(spec) {
      const element = await page.find(spec);
      await driver.call("POST", path(`/element/${elementId(element)}/value`), { text: "\uE004" });
    },
    value: async (spec) => driver.inPage("done(arguments[0].value)", [await page.find(spec)]),
    /**
     * Navigates inside the page, as the app's own links do, again if start-up rewrote the path
     * meanwhile; a page may go on below the path (a list opening its open item).
     */
    go: (to) =>
      waitFor(`the page at ${to}`, async () => {
        const at = "const at = location.pathname === arguments[0] || location.pathname.startsWith(arguments[0] + '/');";
        await driver.inPage(`${at} if (!at) { history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate')); } done(true)`, [to]);
        await new Promise((resolve) => setTimeout(resolve, 500));
        return (await driver.inPage(`${at} done(at || undefined)`, [to])) ?? undefined;
      }),
    screenshot: () => driver.screenshot(),
  };
  return page;
}

const frontendDir = fileURLToPath(new URL("../../../frontend/", import.meta.url));

/**
 * A module of TypeScript `source` over the web interface's own modules (imports relative to
 * frontend/), bundled with the interface's esbuild, so that a suite builds its data with the same
 * code as the page.
 */
export async function frontendModule(source) {
  const esbuildPath = createRequire(join(frontendDir, "package.json")).resolve("esbuild");
  const esbuild = await import(pathToFileURL(esbuildPath).href);
  const build = esbuild.build ?? esbuild.default.build;
  const built = await build({
    stdin: { contents: source, resolveDir: frontendDir, loader: "ts" },
    bundle: true,
    platform: "node",
    format: "esm",
    write: false,
    logLevel: "error",
  });
  return import(`data:text/javascript;base64,${Buffer.from(built.outputFiles[0].text).toString("base64")}`);
}

/**
 * Stores the reference trimix plan for the session's user in the fake service, before launch;
 * resolves to its { name, payload }.
 */
export async function seedReferencePlan(session) {
  const reference = await frontendModule(`
    import { TRIMIX_REFERENCE } from "./results/testdata/plans";
    import { encodePlanPayload } from "./planner/plan-payload";
    export const payload = encodePlanPayload({ ...TRIMIX_REFERENCE, id: crypto.randomUUID() });
    export const name = TRIMIX_REFERENCE.meta.name;
  `);
  session.service.model.addPlan({ ownerId: session.account.user.id, name: reference.name, payload: reference.payload });
  return reference;
}
