// The rich text renderer in Debian's Chromium: the copy button on the real clipboard, KaTeX's fonts
// from the built assets, and a sample of every structure in both themes at phone and desktop widths.
// BENTHORIX_TEST_PAGES and BENTHORIX_CHROMIUM name the parts; screenshots go to BENTHORIX_E2E_OUT.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { launchChromium } from "../test/browser.mjs";
import { startFakeService } from "../test/fake-service/server.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";

describe("rich text in Chromium", { timeout: 180000 }, () => {
  let service;
  let browser;

  before(async () => {
    service = await startFakeService({ testPagesDir: process.env.BENTHORIX_TEST_PAGES });
    browser = await launchChromium();
  });

  after(async () => {
    await browser?.close();
    await service?.close();
  });

  async function openSample(viewport = { width: 1400, height: 900 }) {
    const context = await browser.newContext({ viewport });
    const page = await context.newPage();
    const fonts = [];
    page.on("response", (response) => {
      if (/\.(woff2?|ttf)$/.test(new URL(response.url()).pathname)) fonts.push({ url: response.url(), status: response.status() });
    });
    await page.goto(`${service.origin}/__test/rich-text.html`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    return { page, context, fonts };
  }

  it("copies the raw code of a block to the clipboard", async () => {
    const { page, context } = await openSample();
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: service.origin });
    await page.getByRole("button", { name: "Copy code" }).first().click();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, await page.evaluate(() => window.benthorixTest.sample.split("```typescript\n")[1].split("\n```")[0]));
    assert.ok(copied.startsWith("interface Stop {"));
    await context.close();
  });

  it("loads KaTeX's fonts from the built assets, with no fallback", async () => {
    const { page, context, fonts } = await openSample();
    const faces = await page.evaluate(async () => {
      await document.fonts.ready;
      return [...document.fonts].filter((face) => face.family.replace(/"/g, "").startsWith("KaTeX_")).map((face) => ({ family: face.family.replace(/"/g, ""), status: face.status }));
    });
    const loaded = faces.filter((face) => face.status === "loaded").map((face) => face.family);
    assert.ok(loaded.includes("KaTeX_Main"), `loaded: ${loaded.join(", ")}`);
    assert.ok(loaded.includes("KaTeX_Math"), `loaded: ${loaded.join(", ")}`);
    assert.deepEqual(faces.filter((face) => face.status === "error"), []);
    // Every face the formulas asked for is there: none is drawn in a fallback font.
    const checks = await page.evaluate(() => ["1em KaTeX_Main", "italic 1em KaTeX_Math"].map((font) => document.fonts.check(font)));
    assert.deepEqual(checks, [true, true]);
    const formulaFont = await page.evaluate(() => getComputedStyle(document.querySelector(".md-math-block .katex")).fontFamily);
    assert.match(formulaFont, /^KaTeX_Main\b/);
    const katexFonts = fonts.filter((font) => font.url.includes("KaTeX_"));
    assert.ok(katexFonts.length > 0, "KaTeX fonts were requested");
    for (const font of katexFonts) {
      assert.equal(font.status, 200, font.url);
      assert.ok(new URL(font.url).origin === service.origin && new URL(font.url).pathname.startsWith("/__test/assets/"), font.url);
    }
    await context.close();
  });

  for (const width of [375, 1400]) {
    it(`shows the sample of every structure in both themes at ${width} px`, async (t) => {
      const { page, context } = await openSample({ width, height: 900 });
      const counts = await page.evaluate(() => ({
        headings: document.querySelectorAll(".md-root h1, .md-root h2, .md-root h3").length,
        lists: document.querySelectorAll(".md-root ul, .md-root ol").length,
        quote: document.querySelectorAll(".md-blockquote p").length,
        tableRows: document.querySelectorAll(".md-table tbody tr").length,
        rule: document.querySelectorAll(".md-hr").length,
        inlineCode: document.querySelectorAll(".md-inline-code").length,
        bold: document.querySelectorAll(".md-root strong").length,
        italic: document.querySelectorAll(".md-root em").length,
        displayMath: document.querySelectorAll(".md-math-block .katex-display").length,
        inlineMath: document.querySelectorAll(".md-math-inline .katex").length,
        codeBlocks: [...document.querySelectorAll(".md-code-block code")].map((code) => code.className),
      }));
      assert.deepEqual(
        { ...counts, codeBlocks: counts.codeBlocks.length },
        { headings: 3, lists: 2, quote: 2, tableRows: 2, rule: 1, inlineCode: 1, bold: 2, italic: 2, displayMath: 1, inlineMath: 1, codeBlocks: 2 },
      );
      assert.equal(counts.codeBlocks[0], "hljs language-typescript");
      assert.match(counts.codeBlocks[1], /^hljs language-\w+$/);
      for (const theme of ["dark", "light"]) {
        await page.evaluate((preference) => window.benthorixTest.setPreference(preference), theme);
        writeScreenshot(`${t.name} ${theme}`, await page.screenshot({ fullPage: true }));
      }
      await context.close();
    });
  }
});
