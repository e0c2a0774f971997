// The Plan step's sections in Debian's Chromium at phone and desktop widths: every section of an
// open-circuit and a rebreather plan, the narrow "More" menu, a GF pair held out of order and a
// member's read-only view, with the real engine behind the gas cards. BENTHORIX_CLI_BIN,
// BENTHORIX_TEST_PAGES and BENTHORIX_CHROMIUM name the parts; screenshots go to BENTHORIX_E2E_OUT.
import assert from "node:assert/strict";
import { describe, it } from "node:test";

import { engineSuite } from "../test/engine-suite.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";

const SECTIONS = {
  oc: ["profile", "gases", "workrates", "deco", "contingency", "rates", "environment", "icd"],
  ccr: ["profile", "gases", "workrates", "deco", "contingency", "rates", "environment", "ccr", "icd"],
};

describe("planner input sections in Chromium", { timeout: 300000 }, () => {
  const suite = engineSuite();

  async function open(query, width) {
    const context = await suite.browser.newContext({ viewport: { width, height: 900 } });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`${suite.service.origin}/__test/planner-inputs.html?${query}`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    return { page, context, errors };
  }

  for (const width of [375, 1400]) {
    for (const plan of ["oc", "ccr"]) {
      it(`shows every section of the ${plan} plan at ${width} px`, async (t) => {
        const { page, context, errors } = await open(`plan=${plan}`, width);
        for (const section of SECTIONS[plan]) {
          await page.evaluate((id) => window.benthorixTest.setSection(id), section);
          await page.locator(".plan-section__title").waitFor();
          if (section === "gases") await page.waitForFunction(() => [...document.querySelectorAll(".gas-block")].every((block) => !block.hasAttribute("aria-busy")));
          writeScreenshot(`${t.name} ${section}`, await page.screenshot({ fullPage: true }));
        }
        assert.deepEqual(errors, []);
        await context.close();
      });
    }
  }

  it("opens the More plan sections menu on a phone", async (t) => {
    const { page, context } = await open("plan=ccr", 375);
    assert.deepEqual(await page.getByRole("tab").allTextContents(), ["Profile", "Gases", "Deco", "More"]);
    await page.getByRole("tab", { name: "More" }).click();
    const menu = page.getByRole("listbox", { name: "More plan sections" });
    await menu.waitFor();
    assert.deepEqual(await menu.getByRole("option").allTextContents(), ["Work Rates", "Contingency", "Travel", "Environment", "CCR", "ICD Safety"]);
    writeScreenshot(t.name, await page.screenshot());
    await menu.getByRole("option", { name: "CCR" }).click();
    await page.getByRole("heading", { name: "CCR Settings" }).waitFor();
    await context.close();
  });

  for (const width of [375, 1400]) {
    it(`holds a GF pair out of order at ${width} px`, async (t) => {
      const { page, context } = await open("plan=oc&section=deco&gf=held", width);
      await page.getByLabel("GF Low").fill("85");
      await page.getByText("GF Low must be at most GF High (70 %)").waitFor();
      await page.getByText("GF High must be at least GF Low (85 %)").waitFor();
      await page.getByLabel("GF Low").scrollIntoViewIfNeeded();
      writeScreenshot(t.name, await page.screenshot());
      await context.close();
    });

    it(`shows a course member the shared settings read-only at ${width} px`, async (t) => {
      const { page, context } = await open("plan=oc&member=course", width);
      await page.getByText("Set by your instructor").waitFor();
      assert.equal(await page.getByText("50 m · 20 min").count(), 1);
      writeScreenshot(`${t.name} profile`, await page.screenshot({ fullPage: true }));
      for (const section of ["deco", "icd"]) {
        await page.evaluate((id) => window.benthorixTest.setSection(id), section);
        await page.getByText("Set by your instructor").first().waitFor();
        writeScreenshot(`${t.name} ${section}`, await page.screenshot({ fullPage: true }));
      }
      await context.close();
    });
  }
});
