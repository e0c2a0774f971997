// End-to-end tests of the desktop application: the real binary under its own Xvfb, driven through
// WebKitWebDriver. BENTHORIX_DESKTOP_BIN names the binary, BENTHORIX_E2E_OUT the folder for the
// screenshot.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { accessSync, constants, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, it } from "node:test";
import { promisify } from "node:util";

import { DESKTOP_ORIGIN, startFakeService } from "../../../frontend/test/fake-service/server.mjs";
import { writeScreenshot } from "../../../frontend/test/screenshots.mjs";
import { startXvfb, waitFor, WebDriverClient, WindowWatch } from "./desktop_driver.mjs";

const binary = process.env.BENTHORIX_DESKTOP_BIN;
const cliBinary = process.env.BENTHORIX_CLI_BIN;
const version = process.env.BENTHORIX_VERSION;
const planFile = fileURLToPath(new URL("../../../bench/plans/air_45m_25min.json", import.meta.url));
const xvfb = await startXvfb();
Object.assign(process.env, xvfb.env);

const refusedKey = "call refused: the call does not carry this start's invoke key";
const stateHome = mkdtempSync(join(tmpdir(), "benthorix-e2e-"));
const logFile = join(stateHome, "benthorix", "logs", "Benthorix.log");
// Every per-user folder of the application lies in the temporary folder, so a test run neither
// meets another run's instance nor touches the user's desktop entries.
const runtimeDir = join(stateHome, "run");
mkdirSync(runtimeDir, { mode: 0o700 });
// The fake remote service, whose origin the application hands its page at start (test hooks).
const service = await startFakeService();
const appEnv = {
  ...process.env,
  BENTHORIX_API_BASE_URL: service.origin,
  XDG_STATE_HOME: stateHome,
  XDG_RUNTIME_DIR: runtimeDir,
  XDG_DATA_HOME: join(stateHome, "data"),
  XDG_CONFIG_HOME: join(stateHome, "config"),
};
const handbookBase = process.env.BENTHORIX_HANDBOOK_BASE;

// The desktop's default handler for https addresses, while the tests run: records each address it
// is handed instead of opening a browser.
const openedFile = join(stateHome, "opened.txt");
function installAddressRecorder() {
  const applications = join(stateHome, "data", "applications");
  mkdirSync(applications, { recursive: true });
  const recorder = join(stateHome, "record-address");
  writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedFile}'\n`, { mode: 0o755 });
  writeFileSync(
    join(applications, "e2e-address-recorder.desktop"),
    `[Desktop Entry]\nType=Application\nName=Address recorder\nExec=${recorder} %u\nMimeType=x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  writeFileSync(
    join(applications, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/https=e2e-address-recorder.desktop\n",
  );
}

const run = promisify(execFile);

// Whether this machine has a GPU render node that the program may open (else GL is software only).
function hasGpuRenderNode() {
  try {
    return readdirSync("/dev/dri").some((name) => {
      if (!name.startsWith("renderD")) return false;
      try {
        accessSync(join("/dev/dri", name), constants.R_OK | constants.W_OK);
        return true;
      } catch {
        return false;
      }
    });
  } catch {
    return false;
  }
}

// The processes that run with this run's scratch folders in their environment: the driver, the
// application and the web view's own processes, which go on writing under the scratch home (its
// storage folder) for a while after the window has closed.
function scratchProcesses() {
  const marker = `XDG_RUNTIME_DIR=${runtimeDir}`;
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      if (readFileSync(`/proc/${entry}/environ`, "latin1").split("\0").includes(marker)) found.push(Number(entry));
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

async function whenGone(limitMs) {
  const deadline = Date.now() + limitMs;
  while (scratchProcesses().length > 0 && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 100));
  return scratchProcesses();
}

// Removes the scratch home once nothing of this run writes into it any more: waits for the
// processes to end by themselves, ends any that hang on, and retries the removal for the folders
// that a process emptied late.
async function removeScratchHome() {
  let left = await whenGone(20000);
  if (left.length > 0) {
    console.error(`# ending processes that outlived the tests: ${left.join(" ")}`);
    for (const pid of left) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // already gone
      }
    }
    left = await whenGone(5000);
    assert.deepEqual(left, [], "no process of the run outlives its teardown");
  }
  rmSync(stateHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  await service.close();
  if (xvfb.server.exitCode === null && xvfb.server.signalCode === null) {
    const ended = new Promise((resolve) => xvfb.server.once("exit", resolve));
    xvfb.server.kill();
    await ended;
  }
}

function logText() {
  return existsSync(logFile) ? readFileSync(logFile, "utf8") : "";
}

describe("desktop application", { timeout: 90000 }, () => {
  let driver;
  let foreign;
  let foreignOrigin;
  const windows = new WindowWatch();
  const webdriver = (method, path, body) => driver.call(method, path, body);
  const inPage = (script, args) => driver.inPage(script, args);

  before(async () => {
    assert.ok(binary, "BENTHORIX_DESKTOP_BIN names the desktop binary");
    // Another origin: a page that tries the bridge from an iframe inside the application.
    foreign = createServer((request, response) => {
      response.writeHead(200, { "Content-Type": "text/html" });
      response.end(`<!doctype html><script>
        const report = (result) => parent.postMessage(result, "*");
        const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.benthorixInvoke;
        let fromParent;
        try { fromParent = typeof parent.__BENTHORIX_IPC__; } catch (error) { fromParent = "blocked"; }
        if (!handler) {
          report({ handler: false, fromParent });
        } else {
          handler.postMessage({ key: "guess", cmd: "close_splashscreen", args: {} }).then(
            (value) => report({ handler: true, fromParent, accepted: true, value }),
            (error) => report({ handler: true, fromParent, accepted: false, error: String(error && error.message || error) }));
        }
      </script>`);
    });
    await new Promise((resolve) => foreign.listen(0, "127.0.0.1", resolve));
    foreignOrigin = `http://127.0.0.1:${foreign.address().port}`;

    installAddressRecorder();
    // Watching starts before the binary does, so that the splash cannot come and go unseen.
    windows.start();
    driver = await WebDriverClient.start(binary, appEnv);
  });

  after(async () => {
    await windows.stop();
    await driver?.stop();
    foreign?.close();
  });

  it("serves its own page, which reports ready and reveals the main window", async () => {
    // The page names its entry file "/" once it runs.
    const url = await webdriver("GET", `/session/${driver.session}/url`);
    assert.match(url, /^benthorix-app:\/\/localhost\/(index\.html)?$/);
    await waitFor("the page to report ready", async () =>
      (await inPage("done(document.documentElement.dataset.ready === 'true' || undefined)")) ?? undefined,
    );
    await waitFor("the main window to be shown", async () =>
      (await inPage("done(document.visibilityState === 'visible' || undefined)")) ?? undefined,
    );
    assert.equal(await inPage("done(window.__BENTHORIX_OS__.osType)"), "linux");
  });

  it("shows the splash first, then the main window, and then closes the splash", async () => {
    await waitFor("the splash to close", () => (windows.events.includes("splashscreen gone") ? true : undefined), 30000);
    await windows.stop();  // the windows are known now; the later tests need no more polling
    const splashShown = windows.events.indexOf("splashscreen shown");
    const mainShown = windows.events.indexOf("main shown");
    const splashGone = windows.events.indexOf("splashscreen gone");
    assert.ok(splashShown >= 0, `the splash was seen: ${windows.events}`);
    assert.ok(mainShown > splashShown, `"main" came after the splash: ${windows.events}`);
    assert.ok(splashGone > mainShown, `the splash closed over the shown main window: ${windows.events}`);
    assert.ok(windows.viewable.has("main"), "main stays up");
    assert.doesNotMatch(logText(), /\[splash\] (could not|no `main`)/, "the reveal logged no failure");
  });

  it("keeps the help context that the page reports, and refuses a path that is not text", async () => {
    const answers = await inPage(`const ipc = window.__BENTHORIX_IPC__;
      const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error && error.message || error) }));
      Promise.all([
        settle(ipc.invoke("set_help_context", { path: "/planning/creating-a-plan" })),
        settle(ipc.invoke("set_help_context", { path: 5 })),
        settle(ipc.invoke("set_help_context", {})),
      ]).then(done)`);
    assert.deepEqual(answers[0], { value: null });
    assert.match(answers[1].error, /^invalid args `path` for command `set_help_context`: invalid type: /);
    assert.deepEqual(answers[2], { value: null });
  });

  it("opens the handbook page of the current screen on F1", async () => {
    await inPage(
      "window.__BENTHORIX_IPC__.invoke('set_help_context', { path: ' /planning/creating-a-plan ' }).then(done, done)",
    );
    // A real key press through the X server, so that it meets the window's accelerators as a
    // user's would (the driver's synthesized keys go to the page alone).
    const main = windows.idOf("main");
    assert.ok(main, "the main window was seen");
    await run("xdotool", ["windowfocus", main]);
    await run("xdotool", ["key", "F1"]);
    const opened = await waitFor("the handbook page to be handed to the default handler", () =>
      existsSync(openedFile) ? readFileSync(openedFile, "utf8") : undefined,
    );
    assert.equal(opened, `${handbookBase}/planning/creating-a-plan\n`);
  });

  it("paints on the CPU by itself where only software GL is present", () => {
    assert.equal(appEnv.WEBKIT_SKIA_ENABLE_CPU_RENDERING, undefined, "the suite sets no drawing override");
    const softwareOnly = !hasGpuRenderNode() || !["", "0", undefined].includes(process.env.LIBGL_ALWAYS_SOFTWARE);
    const webProcesses = scratchProcesses().filter((pid) => {
      try {
        return readFileSync(`/proc/${pid}/cmdline`, "latin1").split("\0")[0].endsWith("/WebKitWebProcess");
      } catch {
        return false;
      }
    });
    assert.ok(webProcesses.length > 0, "the web view's process runs");
    for (const pid of webProcesses) {
      const environment = readFileSync(`/proc/${pid}/environ`, "latin1").split("\0");
      assert.equal(environment.includes("WEBKIT_SKIA_ENABLE_CPU_RENDERING=1"), softwareOnly, `the web process ${pid}`);
    }
    assert.equal(/\[app\] the web view paints on the CPU: /.test(logText()), softwareOnly);
  });

  it("serves embedded assets with their MIME types and refuses missing ones", async () => {
    const served = await inPage(`Promise.all([
        fetch("/benthorix.svg").then((r) => r.headers.get("Content-Type")),
        fetch("/").then((r) => r.text()).then((t) => t.includes("<title>Benthorix</title>")),
        fetch("/splashscreen.html").then((r) => r.text()).then((t) => t.includes("__benthorixExit")),
        fetch("/no-such-file.js").then(() => "served", () => "refused"),
        fetch("/plans/abc").then((r) => r.text()).then((t) => t.includes("<title>Benthorix</title>"), (error) => String(error)),
        fetch("/assets/no-such-file.css").then(() => "served", () => "refused"),
      ]).then(done, (error) => done(String(error)))`);
    assert.deepEqual(served, ["image/svg+xml", true, true, "refused", true, "refused"]);
  });

  it("serves permitted plugin calls and refuses the others", async () => {
    const answers = await inPage(`const ipc = window.__BENTHORIX_IPC__;
      const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error) }));
      Promise.all([
        settle(ipc.invoke("os.os_type")),
        settle(ipc.invoke("log.write", { level: "warn", message: "[e2e] from the page" })),
        settle(ipc.invoke("process.exit", { code: 3 })),
      ]).then(done)`);
    assert.deepEqual(answers, [{ value: "linux" }, { value: null }, { error: "process.exit not allowed" }]);
    await waitFor("the page's log record", () =>
      /\[benthorix_lib::webview\]\[WARN\] \[e2e\] from the page/.test(logText()) ? true : undefined,
    );
  });

  it("hands the page the service origin of its start, which answers the page under the desktop CORS rule", async () => {
    const answer = await inPage(`const base = window.__BENTHORIX_API_BASE_URL__;
      fetch(base + "/api/health").then(
        (response) => response.json().then((body) => done({ base, status: response.status, body })),
        (error) => done({ base, error: String(error) }))`);
    assert.deepEqual(answer, { base: service.origin, status: 200, body: { data: { status: "ok" } } });
    const [request] = service.requestsTo("/api/health");
    assert.equal(request.headers.origin, DESKTOP_ORIGIN);
  });

  it("answers a command through the bridge with its JSON", async () => {
    const answer = await inPage(
      "window.__BENTHORIX_IPC__.invoke('close_splashscreen', {}).then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }))",
    );
    assert.deepEqual(answer, { ok: true, value: null });
  });

  it("plans a dive through the bridge with the answer that benthorix-cli prints", async () => {
    assert.ok(cliBinary, "BENTHORIX_CLI_BIN names benthorix-cli");
    const { stdout } = await run(cliBinary, ["plan_dive", planFile], {
      env: { ...process.env, XDG_STATE_HOME: stateHome },
      maxBuffer: 64 * 1024 * 1024,
    });
    const answer = await inPage(
      `window.__BENTHORIX_IPC__.invoke("plan_dive", JSON.parse(arguments[0])).then(
         (value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }))`,
      [readFileSync(planFile, "utf8")],
    );
    assert.equal(answer.ok, true, answer.error);
    assert.deepEqual(answer.value, JSON.parse(stdout));
    assert.ok(answer.value.steps.some((step) => step.stepType === "Stop"), "a 45 m air dive has stops");
  });

  it("answers connection_status through the bridge without creating the Bluetooth plug-in", async () => {
    const answer = await inPage(
      "window.__BENTHORIX_IPC__.invoke('connection_status', { address: '02:B7:4E:00:00:01' }).then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }))",
    );
    assert.deepEqual(answer, { ok: true, value: false });
    const missing = await inPage(
      "window.__BENTHORIX_IPC__.invoke('connect_device', {}).then(() => done('accepted'), (error) => done(String(error)))",
    );
    assert.equal(missing, "invalid args `address` for command `connect_device`: command connect_device missing required key address");
  });

  it("refuses an unknown command, a wrong key and a call from another origin", async () => {
    const unknown = await inPage(
      "window.__BENTHORIX_IPC__.invoke('Close_splashscreen').then(() => done('accepted'), (error) => done(String(error)))",
    );
    assert.equal(unknown, "Command Close_splashscreen not found");

    const wrongKey = await inPage(
      "window.webkit.messageHandlers.benthorixInvoke.postMessage({ key: '0'.repeat(64), cmd: 'close_splashscreen', args: {} }).then(() => done('accepted'), (error) => done(String(error && error.message || error)))",
    );
    assert.equal(wrongKey, refusedKey);

    const fromFrame = await inPage(
      `window.addEventListener("message", (event) => { if (event.origin === arguments[0]) done(event.data); });
       const frame = document.createElement("iframe");
       frame.src = arguments[0] + "/frame.html";
       document.body.appendChild(frame);`,
      [foreignOrigin],
    );
    assert.notEqual(fromFrame.fromParent, "object", "the other origin cannot reach the page's bridge");
    if (fromFrame.handler) {
      assert.equal(fromFrame.accepted, false);
      assert.equal(fromFrame.error, refusedKey);
    }
  });

  it("sends a navigation to another origin to the system browser", async () => {
    const before = await webdriver("GET", `/session/${driver.session}/url`);
    await inPage("window.location.href = arguments[0] + '/elsewhere.html'; done(true);", [foreignOrigin]);
    await waitFor("the opener's log line", () =>
      logText().includes(`[opener] opening ${foreignOrigin}/elsewhere.html in the system browser`) ? true : undefined,
    );
    assert.equal(await webdriver("GET", `/session/${driver.session}/url`), before);
  });

  it("takes the deep link of a second start, which ends with code 0", async () => {
    await inPage(`window.__deepLinks = [];
      window.addEventListener("deep-link://new-url", (event) => window.__deepLinks.push(event.detail));
      done(true);`);
    const second = spawn(binary, ["BENTHORIX://plans/x"], { env: appEnv, stdio: ["ignore", "inherit", "inherit"] });
    const code = await new Promise((resolve) => second.on("exit", resolve));
    assert.equal(code, 0);
    const announced = await waitFor("the deep-link event", async () =>
      (await inPage("done(window.__deepLinks.length > 0 ? window.__deepLinks : undefined)")) ?? undefined,
    );
    assert.deepEqual(announced, [["benthorix://plans/x"]]);
    const current = await inPage(
      "window.__BENTHORIX_IPC__.invoke('deep_link.get_current').then(done, (error) => done(String(error)))",
    );
    assert.deepEqual(current, ["benthorix://plans/x"]);
  });

  it("opens the deep link of a second start as a new history entry, and F1 then the handbook page of that screen", async () => {
    const launch = async (url) => {
      const second = spawn(binary, [url], { env: appEnv, stdio: ["ignore", "inherit", "inherit"] });
      assert.equal(await new Promise((resolve) => second.on("exit", resolve)), 0);
    };
    // Another help page first, so that F1 shows what the page sent for the new path.
    await inPage("window.__BENTHORIX_IPC__.invoke('set_help_context', { path: '/log/pairing' }).then(done, done)");
    const before = await inPage("done({ path: location.pathname, entries: history.length, links: window.__deepLinks.length })");
    assert.notEqual(before.path, "/plans/abc");
    await launch("benthorix://open/plans/abc");
    await waitFor("the page at the deep link", async () =>
      (await inPage("done(location.pathname === '/plans/abc' || undefined)")) ?? undefined,
    );
    assert.equal(await inPage("done(history.length)"), before.entries + 1, "a new history entry");

    await launch("benthorix://open/settings");
    await waitFor("the refused link's event", async () =>
      (await inPage("done(window.__deepLinks.length >= arguments[0] || undefined)", [before.links + 2])) ?? undefined,
    );
    assert.equal(await inPage("done(location.pathname)"), "/plans/abc", "a link outside the roots leaves the path alone");

    rmSync(openedFile, { force: true });
    const main = windows.idOf("main");
    await run("xdotool", ["windowfocus", main]);
    await run("xdotool", ["key", "F1"]);
    const opened = await waitFor("the handbook page of the plans", () =>
      existsSync(openedFile) ? readFileSync(openedFile, "utf8") : undefined,
    );
    assert.equal(opened, `${handbookBase}/planning/creating-a-plan\n`);
  });

  it("finds the page of an in-app path on a reload", async () => {
    assert.equal(await inPage("done(location.pathname)"), "/plans/abc");
    await inPage("window.__beforeReload = true; setTimeout(() => location.reload(), 0); done(true);");
    await waitFor("the reloaded page to report ready", async () =>
      (await inPage("done(!window.__beforeReload && document.documentElement.dataset.ready === 'true' || undefined)").catch(() => undefined)) ??
      undefined,
    );
    assert.equal(await inPage("done(location.pathname)"), "/plans/abc");
  });

  it("registers itself as the handler of its URL scheme", () => {
    const applications = join(stateHome, "data", "applications");
    const entries = readdirSync(applications).filter((name) => name.endsWith(".url-handler.desktop"));
    assert.equal(entries.length, 1);
    const entry = readFileSync(join(applications, entries[0]), "utf8");
    assert.match(entry, /^Exec=".*\/benthorix" %u$/m);
    assert.match(entry, /^MimeType=x-scheme-handler\/benthorix;$/m);
    const mimeapps = readFileSync(join(stateHome, "config", "mimeapps.list"), "utf8");
    assert.ok(mimeapps.includes(`[Default Applications]\nx-scheme-handler/benthorix=${entries[0]}\n`), mimeapps);
  });

  it("logs in the line format and saves a screenshot", async () => {
    assert.match(logText(), /^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[benthorix_lib\]\[INFO\] \[app\] Benthorix /m);
    assert.ok(version, "BENTHORIX_VERSION names the project version");
    assert.ok(logText().includes(`[app] Benthorix ${version} starting`), "the log names the project version");
    assert.doesNotMatch(logText(), /[0-9a-f]{64}/, "the invoke key is never logged");
    // The signed-in frame: a session on the device, and the page opened afresh at "/".
    const { user, token } = service.model.seedSession();
    await inPage(
      `localStorage.setItem("benthorix.auth.token", arguments[0]);
       localStorage.setItem("benthorix.auth.user", arguments[1]);
       setTimeout(() => location.assign("/"), 0);
       done(true);`,
      [token, JSON.stringify(user)],
    );
    await waitFor("the signed-in frame", async () =>
      (await inPage("done(document.documentElement.dataset.ready === 'true' && !document.querySelector('.boot-veil') && document.querySelector('.app-frame') ? true : undefined)")) ??
      undefined,
    );
    writeScreenshot("desktop-main", await driver.screenshot());
  });
});

describe("start-up failure", () => {
  // The last suite: the scratch home served every suite, so it goes when this one has run.
  after(removeScratchHome);

  it("exits 101 with one line on standard error when the context cannot be built", async () => {
    const child = spawn(binary, [], {
      env: { ...appEnv, BENTHORIX_UPDATE_ENDPOINT: "http://plain.test/feed" },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    const code = await new Promise((resolve) => child.on("exit", resolve));
    assert.equal(code, 101);
    assert.equal(stderr.trimEnd().split("\n").length, 1);
    assert.match(stderr, /failed to create the generated application context/);
  });
});
