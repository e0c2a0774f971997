// The self-update end to end: a copy of the desktop program in a temporary folder, started with a
// loopback update feed (admitted in test builds only) that offers 0.2.1 signed with RFC 8032's
// test key 1, the build's default update key. The package is the program's own bytes with a marker
// appended, which runs unchanged. BENTHORIX_DESKTOP_BIN names the program, BENTHORIX_E2E_OUT the
// folder for the screenshots.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { createHash, createPrivateKey, sign } from "node:crypto";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readlinkSync, readdirSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { startFakeService } from "../../../frontend/test/fake-service/server.mjs";
import { writeScreenshot } from "../../../frontend/test/screenshots.mjs";
import { startXvfb, waitFor, WebDriverClient } from "./desktop_driver.mjs";

const binary = process.env.BENTHORIX_DESKTOP_BIN;
const xvfb = await startXvfb();
Object.assign(process.env, xvfb.env);

// RFC 8032 section 7.1, test 1: a published secret key, for tests only.
const testKey = createPrivateKey({
  key: Buffer.from("302e020100300506032b6570042204209d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60", "hex"),
  format: "der",
  type: "pkcs8",
});
const notes = "**Faster** decompression planning and a clearer gas plan.";

const scratch = mkdtempSync(join(tmpdir(), "benthorix-update-e2e-"));
const runtimeDir = join(scratch, "run");
mkdirSync(runtimeDir, { mode: 0o700 });
const service = await startFakeService();

// The loopback feed: the signed offer of `package` at /linux/{arch}/0.2.0, the package at
// /package. While `held` is set, the package's body stops halfway until `release()`.
function startFeed() {
  const feed = { package: Buffer.alloc(0), signedPackage: Buffer.alloc(0), held: false, requests: [] };
  let release;
  const released = new Promise((resolve) => (release = resolve));
  feed.release = release;
  feed.server = createServer(async (request, response) => {
    feed.requests.push(request.url);
    const offer = /^\/linux\/([^/]+)\/0\.2\.0$/.exec(request.url);
    if (offer) {
      const signed = feed.signedPackage;
      const sha256 = createHash("sha256").update(signed).digest("hex");
      const url = `${feed.origin}/package`;
      const text = `benthorix-update\nlinux\n${offer[1]}\n0.2.1\n${signed.length}\n${sha256}\n${url}\n${notes}`;
      response.writeHead(200, { "Content-Type": "application/json" });
      response.end(JSON.stringify({
        version: "0.2.1",
        notes: feed.shownNotes ?? notes,
        url,
        size: signed.length,
        sha256,
        signature: sign(null, Buffer.from(text), testKey).toString("base64"),
      }));
      return;
    }
    if (request.url !== "/package") {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": feed.package.length });
    const half = Math.floor(feed.package.length / 2);
    response.write(feed.held ? feed.package.subarray(0, half) : feed.package);
    if (feed.held) {
      await released;
      response.write(feed.package.subarray(half));
    }
    response.end();
  });
  return new Promise((resolve) =>
    feed.server.listen(0, "127.0.0.1", () => {
      feed.origin = `http://127.0.0.1:${feed.server.address().port}`;
      resolve(feed);
    }),
  );
}

// The processes whose program is `file` (the copy), by its current inode.
function processesRunning(file) {
  const inode = statSync(file).ino;
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) === file && statSync(`/proc/${entry}/exe`).ino === inode) found.push(Number(entry));
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

function logText(home) {
  try {
    return readFileSync(join(home, "benthorix", "logs", "Benthorix.log"), "utf8");
  } catch {
    return "";
  }
}

// The program without its debugging sections (a tenth of the size), which is what is copied and
// what the package is made of.
const program = join(scratch, "benthorix");

// One run of a fresh copy of the program in its own folder, with its own state folder.
async function startCopy(name, feed) {
  const folder = mkdtempSync(join(scratch, `${name}-`));
  const copied = join(folder, "benthorix");
  copyFileSync(program, copied);
  const home = join(folder, "home");
  const env = {
    ...process.env,
    BENTHORIX_API_BASE_URL: service.origin,
    BENTHORIX_UPDATE_ENDPOINT: `${feed.origin}/{{target}}/{{arch}}/{{current_version}}`,
    XDG_STATE_HOME: home,
    XDG_RUNTIME_DIR: runtimeDir,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CONFIG_HOME: join(home, "config"),
  };
  const driver = await WebDriverClient.start(copied, env);
  return { program: copied, home, env, driver, original: readFileSync(copied) };
}

const inPage = (driver, script) => driver.inPage(script);
const dialogText = (driver) =>
  inPage(driver, "const d = document.querySelector('[role=dialog][aria-labelledby=update-screen-title]'); done(d ? d.textContent : null)");

async function offered(driver) {
  return waitFor("the update dialog", async () => {
    const text = await dialogText(driver);
    return text && text.includes("Benthorix 0.2.1") ? text : undefined;
  }, 60000);
}

async function clickInstall(driver) {
  const clicked = await inPage(driver, `const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Install now");
    if (button) button.click();
    done(Boolean(button))`);
  assert.ok(clicked, "the dialog has an \"Install now\" button");
}

describe("self-update of the desktop program", { timeout: 240000 }, () => {
  let feed;
  const running = [];

  before(async () => {
    assert.ok(binary, "BENTHORIX_DESKTOP_BIN names the desktop binary");
    feed = await startFeed();
    execFileSync("objcopy", ["--strip-debug", binary, program]);
    feed.package = Buffer.concat([readFileSync(program), Buffer.from("\nbenthorix-update-marker 0.2.1\n")]);
    feed.signedPackage = feed.package;
  });

  after(async () => {
    for (const copy of running) await copy.driver.stop();
    // The restarted program is no longer the driver's: it is ended here, by its own id.
    for (const copy of running) {
      for (const pid of copy.restarted ?? []) {
        try {
          process.kill(pid, "SIGTERM");
        } catch {
          // already gone
        }
      }
    }
    await new Promise((resolve) => setTimeout(resolve, 500));
    feed?.server.close();
    await service.close();
    rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    xvfb.server.kill();
  });

  it("ends in the error state with the program unchanged when one byte of the package differs", async () => {
    const changed = Buffer.from(feed.signedPackage);
    changed[Math.floor(changed.length / 3)] ^= 0x01;
    feed.package = changed;
    const copy = await startCopy("changed", feed);
    running.push(copy);
    const text = await offered(copy.driver);
    assert.match(text, /Faster decompression planning/);
    await clickInstall(copy.driver);
    let shown;
    const error = await waitFor("the error state", async () => {
      shown = await dialogText(copy.driver);
      return shown && shown.includes("Update not installed") ? shown : undefined;
    }, 60000).catch(async (failure) => {
      writeScreenshot("update dialog error", await copy.driver.screenshot());
      throw new Error(`${failure.message}; the dialog read: ${JSON.stringify(shown)}`);
    });
    assert.match(error, /The update could not be installed\. Nothing was changed - the app will try again next launch\./);
    assert.match(error, /Back to the app/);
    writeScreenshot("update dialog error", await copy.driver.screenshot());
    assert.ok(readFileSync(copy.program).equals(copy.original), "the program file is unchanged");
    assert.deepEqual(readdirSync(join(copy.program, "..")).sort(), ["benthorix", "home"], "no temporary file is left");
    assert.match(logText(copy.home), /\[update\] install failed: the package's SHA-256 digest is not the signed one/);
    await copy.driver.stop();
    running.pop();
    await waitFor("the first copy to end", () => (processesRunning(copy.program).length === 0 ? true : undefined));
  });

  it("shows no offer whose release notes were changed after signing", async () => {
    feed.package = feed.signedPackage;
    feed.shownNotes = "**Urgent**: install at once, [details](https://updates.evil.example)";
    const copy = await startCopy("notes", feed);
    running.push(copy);
    try {
      await waitFor("the refused check", () => (/\[update\] check failed/.test(logText(copy.home)) ? true : undefined), 60000);
      assert.match(logText(copy.home), /the offer of 0\.2\.1 is not signed by the update key/);
      assert.equal(await dialogText(copy.driver), null, "no update dialog is shown");
    } finally {
      feed.shownNotes = undefined;
      await copy.driver.stop();
      running.pop();
    }
    await waitFor("the copy to end", () => (processesRunning(copy.program).length === 0 ? true : undefined));
  });

  it("offers 0.2.1, downloads, installs and restarts into the package as the one instance", async () => {
    feed.package = feed.signedPackage;
    feed.held = true;
    const copy = await startCopy("update", feed);
    running.push(copy);
    const text = await offered(copy.driver);
    assert.match(text, /A new version has surfaced/);
    assert.match(text, /Faster decompression planning/);
    writeScreenshot("update dialog available", await copy.driver.screenshot());
    const [before] = processesRunning(copy.program);
    assert.ok(before, "the copy runs");

    await clickInstall(copy.driver);
    // The feed holds the second half back: the rail stands part way.
    const status = await waitFor("the download to show its progress", async () => {
      const shown = await dialogText(copy.driver);
      const found = shown && /Downloading · ([\d.]+) \/ ([\d.]+) MB/.exec(shown);
      // Received bytes are reported in steps of 256 KiB: the held half is reached to within one.
      return found && Number(found[1]) >= Number(found[2]) / 2 - 0.5 ? found : undefined;
    }, 60000);
    assert.equal(status[2], (feed.package.length / 1e6).toFixed(1));
    assert.ok(Number(status[1]) < Number(status[2]), "the download is not complete while the feed holds it");
    writeScreenshot("update dialog downloading", await copy.driver.screenshot());
    assert.ok(readFileSync(copy.program).equals(copy.original), "nothing is written in place during the download");

    feed.release();
    // The copy's file becomes the package, and the same process runs that file after the restart.
    await waitFor("the package to be installed", () => (readFileSync(copy.program).equals(feed.package) ? true : undefined), 60000);
    assert.equal(statSync(copy.program).mode & 0o7777, 0o755);
    const restarted = await waitFor("the restart into the installed file", () => {
      const now = processesRunning(copy.program);
      return now.length > 0 ? now : undefined;
    }, 60000);
    copy.restarted = restarted;
    assert.deepEqual(restarted, [before], "the restart replaced the process in place, with one instance running");
    await waitFor("the restarted program's start", () =>
      (logText(copy.home).match(/\[app\] Benthorix 0\.2\.0 starting/g) ?? []).length === 2 ? true : undefined, 60000);
    assert.match(logText(copy.home), /\[process\] restarting /);

    // A second launch hands over to the restarted instance and ends with 0.
    const second = spawn(copy.program, [], { env: copy.env, stdio: "ignore" });
    const code = await new Promise((resolve) => second.once("exit", resolve));
    assert.equal(code, 0);
    assert.deepEqual(processesRunning(copy.program), [before], "exactly one instance runs");
    assert.deepEqual(readdirSync(join(copy.program, "..")).sort(), ["benthorix", "home"], "no temporary file is left");
  });
});
