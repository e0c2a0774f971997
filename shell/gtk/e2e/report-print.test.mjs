// The printed plan report of the desktop window: the reference trimix dive planned by the program's
// own engine, "View report" and "Print" on the finalize step, and the page as "Print" hands it to
// the print engine (in the light theme) printed to PDF by the web view's own print engine on A4,
// each page rendered with pdftoppm. The web view ignores window.print() while WebDriver drives it,
// so the page's print call takes a snapshot of the document instead, which benthorix_print_to_pdf
// prints. BENTHORIX_DESKTOP_BIN, BENTHORIX_CLI_BIN and BENTHORIX_PRINT_TO_PDF name the programs,
// BENTHORIX_E2E_OUT the folder for the screenshots.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, describe, it } from "node:test";
import { promisify } from "node:util";

import { writeScreenshot } from "../../../frontend/test/screenshots.mjs";
import { pageOf, seedReferencePlan, startDesktopSession } from "./desktop_session.mjs";

const run = promisify(execFile);

const SIGNED_IN = `done(document.documentElement.dataset.ready === "true" && !document.querySelector(".boot-veil") &&
  document.querySelector(".app-frame") && !document.querySelector(".sign-in-gate") ? true : undefined)`;
// At the page's print call: the document with its style sheets inlined and its images as data
// (the printing program has no handler for the application's scheme).
const SNAPSHOT_AT_PRINT = `(async () => {
const images = {};
await Promise.all([...document.querySelectorAll("img")].map(async (image) => {
  const bytes = await (await fetch(image.src)).blob();
  images[image.src] = await new Promise((resolve) => { const reader = new FileReader(); reader.onload = () => resolve(reader.result); reader.readAsDataURL(bytes); });
}));
window.print = () => {
  const css = [...document.styleSheets].map((sheet) => { try { return [...sheet.cssRules].map((rule) => rule.cssText).join("\\n"); } catch { return ""; } }).join("\\n");
  const copy = document.documentElement.cloneNode(true);
  copy.querySelectorAll("link[rel=stylesheet], script").forEach((node) => node.remove());
  copy.querySelectorAll("img").forEach((image) => { if (images[image.src]) image.src = images[image.src]; });
  const style = document.createElement("style");
  style.textContent = css;
  copy.querySelector("head").append(style);
  window.__printed = "<!doctype html>" + copy.outerHTML;
};
done(true);
})().catch((error) => done(String(error)))`;

describe("the printed plan report in the desktop window", { timeout: 300000 }, () => {
  let session;
  let page;
  let reference;
  let pages;
  let pageTexts;
  let legendTop;
  const dir = mkdtempSync(join(tmpdir(), "benthorix-desktop-print-"));
  const panel = ["complementary", "Plans"];

  before(async () => {
    session = await startDesktopSession({ seed: true });
    page = pageOf(session.driver);
    reference = await seedReferencePlan(session);
    await session.launch();

    await page.until("the signed-in frame", SIGNED_IN);
    await page.go("/plans");
    await page.click({ role: "button", name: reference.name, prefix: true, within: panel });
    await page.find({ role: "heading", name: reference.name });
    await page.until(`the computation of ${reference.name}`, `const row = [...document.querySelectorAll(".plan-row")].find((r) => r.textContent.startsWith(arguments[0]));
      done(row && / min/.test(row.textContent) && !row.textContent.includes("No plan computed") ? true : undefined)`, [reference.name], 60000);
    // The stored summary shows at once, but the report draws the profile from the plan's own
    // schedule: run the plan where the overview offers it, and wait for the profile.
    await page.click({ role: "button", name: "Review", within: ["navigation", "Planner steps"] });
    await page.click({ role: "tab", name: "Overview" });
    await page.until("the computed profile", `const run = [...document.querySelectorAll(".overview-view__pending button")].find((b) => b.textContent.trim() === "Run plan");
      if (run && !run.disabled) run.click();
      done(document.querySelector(".profile-chart") ? true : undefined)`, undefined, 60000);
    await page.clickFor({ role: "button", name: "Finalize", within: ["navigation", "Planner steps"] }, { role: "heading", name: "Finalize Plan" });
    await page.clickFor({ role: "button", name: "View report" }, { role: "dialog", name: "Dive plan report" });
    // The profile is drawn once the plan's own schedule is in: never a stand-in profile.
    await page.until("the report's profile and its legend", `done(document.querySelector(".plan-report .profile-chart__legend-item") ? true : undefined)`, undefined, 60000);
    // What lies on top of the legend's first entry: the entry itself, or a chart overlay covering it.
    legendTop = await page.run(`const item = document.querySelector(".plan-report .profile-chart__legend-item");
      item.scrollIntoView({ block: "center" });
      const box = item.getBoundingClientRect();
      const hits = [0.1, 0.5, 0.9].map((at) => document.elementFromPoint(box.left + box.width * at, box.top + box.height / 2));
      done({ text: item.textContent, covered: hits.filter((hit) => !item.contains(hit)).map((hit) => hit && hit.className) })`);
    await page.run(SNAPSHOT_AT_PRINT);
    await page.click({ role: "button", name: "Print", within: ["dialog", "Dive plan report"] });
    const printed = await page.until("the page's print call", "done(window.__printed)", undefined, 30000);
    const html = join(dir, "report.html");
    writeFileSync(html, printed);

    const file = join(dir, "report.pdf");
    await run(process.env.BENTHORIX_PRINT_TO_PDF, [pathToFileURL(html).href, file], { env: session.env, timeout: 120000 });
    const { stdout: info } = await run("pdfinfo", [file]);
    const count = Number(/^Pages:\s+(\d+)/m.exec(info)[1]);
    pageTexts = [];
    for (let n = 1; n <= count; n++) pageTexts.push((await run("pdftotext", ["-layout", "-f", `${n}`, "-l", `${n}`, file, "-"])).stdout.normalize("NFKC"));
    await run("pdftoppm", ["-png", "-r", "60", file, join(dir, "page")]);
    pages = readdirSync(dir).filter((entry) => entry.startsWith("page") && entry.endsWith(".png")).sort();
    pages.forEach((png, index) => writeScreenshot(`desktop printed report page ${String(index + 1).padStart(2, "0")}`, readFileSync(join(dir, png))));
  });

  it("shows the legend's first entry whole, above the chart's overlays", () => {
    assert.equal(legendTop.text.trim(), "18/45 OC");
    assert.deepEqual(legendTop.covered, [], "nothing covers the entry");
  });

  after(async () => {
    await session?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it("prints the cover and every numbered section, each on a page of its own", () => {
    assert.equal(pages.length, pageTexts.length);
    assert.match(pageTexts[0], new RegExp(reference.name));
    assert.match(pageTexts[0], /Dive Plan · Draft/);
    pageTexts.forEach((text, index) => assert.notEqual(text.trim(), "", `page ${index + 1} is not blank`));
    // Each numbered section starts a page: its title is the page's first heading.
    for (const title of ["Dive Profile", "Decompression Schedule", "Loss of Deco Gas", "Contingency Plans", "Gas Plan", "Parameters & Settings"]) {
      const opening = (text) => text.split("\n").map((line) => line.trim()).filter(Boolean).slice(0, 2);
      assert.ok(pageTexts.some((text) => opening(text).includes(title)), `"${title}" opens a page`);
    }
  });
});
