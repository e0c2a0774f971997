// "Export PDF" in the signed-in desktop window: the reference trimix dive planned by the program's
// own engine, the document made by the PDF worker under the application's scheme, saved through the
// native save dialog (answered with xdotool on this run's own display) and read back with pdftotext
// and pdftoppm.
// BENTHORIX_DESKTOP_BIN and BENTHORIX_CLI_BIN name the programs, BENTHORIX_E2E_OUT the folder for
// the screenshots.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { promisify } from "node:util";

import { writeScreenshot } from "../../../frontend/test/screenshots.mjs";
import { waitFor } from "./desktop_driver.mjs";
import { pageOf, seedReferencePlan, startDesktopSession } from "./desktop_session.mjs";

const run = promisify(execFile);

const SIGNED_IN = `done(document.documentElement.dataset.ready === "true" && !document.querySelector(".boot-veil") &&
  document.querySelector(".app-frame") && !document.querySelector(".sign-in-gate") ? true : undefined)`;
// Every console warning and error of the page from now on, for the worker's fallback line.
const CAPTURE_CONSOLE = `
if (!window.__pdfExportLog) {
  window.__pdfExportLog = [];
  for (const level of ["warn", "error", "log"]) {
    const original = console[level].bind(console);
    console[level] = (...args) => { window.__pdfExportLog.push(args.map(String).join(" ")); original(...args); };
  }
}
done(true)`;

describe("PDF export in the desktop window", { timeout: 300000 }, () => {
  let session;
  let page;
  let reference;
  const dir = mkdtempSync(join(tmpdir(), "benthorix-desktop-pdf-"));
  const panel = ["complementary", "Plans"];

  const xdotool = (...args) => run("xdotool", args, { env: { ...process.env, DISPLAY: session.env.DISPLAY } });

  // The visible window of the file chooser's role on this display, once it shows.
  async function saveDialog() {
    const { stdout } = await xdotool("search", "--sync", "--onlyvisible", "--name", "");
    for (const id of stdout.trim().split("\n").filter(Boolean)) {
      const { stdout: role } = await run("xprop", ["-id", id, "WM_WINDOW_ROLE"], { env: { ...process.env, DISPLAY: session.env.DISPLAY } }).catch(() => ({ stdout: "" }));
      if (role.includes('"GtkFileChooserDialog"')) return id;
    }
    return undefined;
  }

  before(async () => {
    session = await startDesktopSession({ seed: true });
    page = pageOf(session.driver);
    reference = await seedReferencePlan(session);
    await session.launch();
  });

  after(async () => {
    await session?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it("saves the worker's PDF of the reference dive through the native save dialog", async (t) => {
    try {
      await page.until("the signed-in frame", SIGNED_IN);
      await page.go("/plans");
      await page.click({ role: "button", name: reference.name, prefix: true, within: panel });
      await page.find({ role: "heading", name: reference.name });
      // The program's engine plans it: the plan's row shows its runtime.
      await page.until(`the computation of ${reference.name}`, `const row = [...document.querySelectorAll(".plan-row")].find((r) => r.textContent.startsWith(arguments[0]));
        done(row && / min/.test(row.textContent) && !row.textContent.includes("No plan computed") ? true : undefined)`, [reference.name], 60000);
      await page.clickFor({ role: "button", name: "Finalize", within: ["navigation", "Planner steps"] }, { role: "heading", name: "Finalize Plan" });
      const exportButton = { role: "button", name: "Export PDF" };
      await page.until("Export PDF to be enabled", `const b = [...document.querySelectorAll("button")].find((el) => el.textContent.trim() === "Export PDF");
        done(b && !b.disabled ? true : undefined)`, undefined, 60000);
      writeScreenshot("desktop finalize step before the pdf export", await page.screenshot());

      await page.run(CAPTURE_CONSOLE);
      await page.click(exportButton);

      // The native dialog on this run's display; its name field takes a whole path.
      const dialog = await waitFor("the native save dialog", saveDialog, 60000);
      const file = join(dir, "exported plan.pdf");
      await xdotool("windowfocus", "--sync", dialog);
      await xdotool("key", "--clearmodifiers", "ctrl+a");
      await xdotool("type", "--delay", "20", file);
      await xdotool("key", "Return");

      await waitFor("the PDF on disk", () => (existsSync(file) && statSync(file).size > 0 ? true : undefined), 120000);
      // Written once the export's mark is cleared, with no error line.
      await page.until("the export to end", `const b = [...document.querySelectorAll("button")].find((el) => el.textContent.trim() === "Export PDF");
        done(b ? true : undefined)`, undefined, 60000);
      assert.equal(await page.has({ css: ".finalize-actions__error" }), false, "no export error shown");
      const logged = await page.run("done(window.__pdfExportLog)");
      assert.deepEqual(logged.filter((line) => line.includes("PDF worker fallback")), [], "the worker made the document");

      const bytes = readFileSync(file);
      assert.equal(bytes.subarray(0, 4).toString("latin1"), "%PDF");
      const { stdout: text } = await run("pdftotext", ["-layout", file, "-"]);
      assert.ok(text.includes(reference.name), `the document names the plan "${reference.name}"`);

      await run("pdftoppm", ["-png", "-r", "60", file, join(dir, "page")]);
      const pngs = readdirSync(dir).filter((entry) => entry.startsWith("page") && entry.endsWith(".png")).sort();
      assert.ok(pngs.length >= 1, "pdftoppm rendered the pages");
      writeScreenshot("desktop pdf export first page", readFileSync(join(dir, pngs[0])));
      writeScreenshot("desktop finalize step after the pdf export", await page.screenshot());
    } catch (error) {
      const shot = session?.running ? await page.screenshot().catch(() => undefined) : undefined;
      if (shot) writeScreenshot(`failed ${t.name}`, shot);
      throw error;
    }
  });
});
