// Helpers of the desktop suites: a private X server, waits, the WebDriver session of the real
// binary, and a watch on the application's top-level windows.
import { execFile, spawn } from "node:child_process";
import { createServer } from "node:http";
import { promisify } from "node:util";

const run = promisify(execFile);

// A private X server for this run: with -displayfd it takes a free display itself, so runs side by
// side on one machine never race for a display number (as xvfb-run -a does). `env` holds its
// DISPLAY; the program itself picks the CPU painting that software GL needs.
export async function startXvfb() {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  process.on("exit", () => server.kill());
  const display = await new Promise((resolve, reject) => {
    let text = "";
    server.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(`:${text.trim()}`);
    });
    server.once("exit", (code) => reject(new Error(`Xvfb ended with ${code} before it took a display`)));
    setTimeout(() => reject(new Error("Xvfb took no display within 30 s")), 30000).unref();
  });
  return { server, display, env: { DISPLAY: display } };
}
// Polls `probe` until it returns a value other than undefined, or fails after `limitMs`.
export async function waitFor(what, probe, limitMs = 20000) {
  const deadline = Date.now() + limitMs;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${last ? `: ${last}` : ""}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

export function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Watches the X display for the application's top-level windows, named by their role (the window
// label), and records in order when each becomes viewable and when it goes away. A poll that
// races a window's destruction is skipped.
export class WindowWatch {
  events = [];
  viewable = new Set();
  #roles = new Map();
  #running = false;

  async #poll() {
    const { stdout } = await run("xwininfo", ["-root", "-children"]);
    const now = new Set();
    for (const [, id] of stdout.matchAll(/^\s+(0x[0-9a-f]+) "Benthorix"/gm)) {
      if (!this.#roles.has(id)) {
        const { stdout: role } = await run("xprop", ["-id", id, "WM_WINDOW_ROLE"]);
        const found = /= "(.*)"/.exec(role);
        if (!found) continue;
        this.#roles.set(id, found[1]);
      }
      const { stdout: info } = await run("xwininfo", ["-id", id]);
      if (/Map State: IsViewable/.test(info)) now.add(this.#roles.get(id));
    }
    for (const role of now) if (!this.viewable.has(role)) this.events.push(`${role} shown`);
    for (const role of this.viewable) if (!now.has(role)) this.events.push(`${role} gone`);
    this.viewable = now;
  }

  start() {
    this.#running = true;
    const loop = async () => {
      while (this.#running) {
        await this.#poll().catch(() => {});
        await new Promise((resolve) => setTimeout(resolve, 40));
      }
    };
    this.done = loop();
  }

  async stop() {
    this.#running = false;
    await this.done;
  }

  // The X window id of the window with this role, once seen.
  idOf(role) {
    for (const [id, found] of this.#roles) if (found === role) return id;
    return undefined;
  }
}


// A WebDriver client for one WebKitWebDriver: `call` sends a command, `inPage` runs an
// asynchronous script in the page (the script calls `done(value)`).
export class WebDriverClient {
  constructor(url) {
    this.url = url;
    this.session = undefined;
  }

  async call(method, path, body) {
    const response = await fetch(`${this.url}${path}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  inPage(script, args = []) {
    return this.call("POST", `/session/${this.session}/execute/async`, {
      script: `const done = arguments[arguments.length - 1]; ${script}`,
      args,
    });
  }

  // Starts WebKitWebDriver on a free port with `env`, then a session of `binary`.
  static async start(binary, env) {
    const port = await freePort();
    const client = new WebDriverClient(`http://127.0.0.1:${port}`);
    client.process = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "inherit", "inherit"] });
    await waitFor("WebKitWebDriver", async () => ((await client.call("GET", "/status")).ready ? true : undefined));
    await client.open(binary);
    return client;
  }

  // Starts `binary` in a new session of this driver.
  async open(binary) {
    const created = await this.call("POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
    });
    this.session = created.sessionId;
  }

  async screenshot() {
    return Buffer.from(await this.call("GET", `/session/${this.session}/screenshot`), "base64");
  }

  // Ends the session and the driver.
  async stop() {
    if (this.session) await this.call("DELETE", `/session/${this.session}`).catch(() => {});
    const driver = this.process;
    if (driver && driver.exitCode === null && driver.signalCode === null) {
      const exited = new Promise((resolve) => driver.once("exit", resolve));
      driver.kill();
      await exited;
    }
  }
}
