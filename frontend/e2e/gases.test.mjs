// Gas cards, the gas dialog and the blending calculator in Debian's Chromium against the real engine
// (benthorix-cli serve behind the fake service), at phone and desktop widths. BENTHORIX_CLI_BIN,
// BENTHORIX_TEST_PAGES and BENTHORIX_CHROMIUM name the parts; screenshots go to BENTHORIX_E2E_OUT.
import assert from "node:assert/strict";
import { describe, it } from "node:test";

import { engineSuite } from "../test/engine-suite.mjs";
import { writeScreenshot } from "../test/screenshots.mjs";

describe("gas cards in Chromium", { timeout: 300000 }, () => {
  const suite = engineSuite();

  async function open(query, width) {
    const context = await suite.browser.newContext({ viewport: { width, height: 900 } });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`${suite.service.origin}/__test/gases.html${query}`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
    return { page, context, errors };
  }

  // Every block has its analysis: no block waits and every figure has a value.
  const analysed = (page) =>
    page.waitForFunction(() => {
      const blocks = [...document.querySelectorAll(".gas-block")];
      return blocks.length > 0 && blocks.every((block) => !block.hasAttribute("aria-busy") && !block.textContent.includes("ppO₂-"));
    });

  for (const width of [375, 1400]) {
    it(`shows the reference trimix plan's gas cards at ${width} px`, async (t) => {
      const { page, context, errors } = await open("", width);
      await analysed(page);
      assert.deepEqual(await page.locator(".gas-card__name").allTextContents(), ["Trimix 18/45", "Nitrox 50", "Oxygen"]);
      assert.ok((await page.getByText("Check limits").count()) >= 1, "a card is marked Check limits");
      const nitrox = page.getByRole("article", { name: "Nitrox 50" });
      assert.match(await nitrox.locator(".gas-figure").first().textContent(), /^Switch depth21\.0 m/);
      writeScreenshot(t.name, await page.screenshot({ fullPage: true }));
      assert.deepEqual(errors, []);
      await context.close();
    });

    it(`shows a card's supply from the plan's computed gas use at ${width} px`, async (t) => {
      const { page, context } = await open("?supply", width);
      await analysed(page);
      const trimix = page.getByRole("article", { name: "Trimix 18/45" });
      await trimix.getByRole("region", { name: "Supply" }).waitFor();
      assert.match(await trimix.getByRole("region", { name: "Supply" }).textContent(), /Used3\.8 kLRemaining74 barLeft32%/);
      writeScreenshot(t.name, await trimix.screenshot());
      await context.close();
    });

    it(`walks every step of a new gas at ${width} px`, async (t) => {
      const { page, context } = await open("", width);
      await page.getByRole("button", { name: "Add gas mix" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.waitFor();
      await dialog.getByLabel("Oxygen", { exact: true }).fill("80");
      writeScreenshot(`${t.name} 1 gas mix`, await page.screenshot());
      await page.getByRole("button", { name: "Cylinder & Role →" }).click();
      await page.getByText(/^Saved as /).waitFor();
      writeScreenshot(`${t.name} 2 cylinder and role`, await page.screenshot());
      await page.getByRole("button", { name: "Next →" }).click();
      await dialog.getByLabel("Switch Depth · Optional").fill("9");
      await analysed(page);
      writeScreenshot(`${t.name} 3 oc limits`, await page.screenshot());
      await page.getByRole("button", { name: "Next →" }).click();
      writeScreenshot(`${t.name} 4 name and colour`, await page.screenshot());
      await page.getByRole("button", { name: "Next →" }).click();
      await analysed(page);
      writeScreenshot(`${t.name} 5 confirm`, await page.screenshot());
      await dialog.getByRole("button", { name: "Add gas", exact: true }).click();
      await dialog.waitFor({ state: "detached" });
      await page.getByRole("article", { name: "EAN80" }).waitFor();
      await context.close();
    });

    it(`plans a fill with decant supply in the blending calculator at ${width} px`, async (t) => {
      const { page, context } = await open("", width);
      await analysed(page);
      await page.getByRole("button", { name: "Blending calculator for Nitrox 50" }).click();
      await page.getByRole("dialog", { name: "Gas Blending Calculator · Nitrox 50" }).waitFor();
      await page.getByRole("radiogroup", { name: "Decant Supply" }).getByRole("radio", { name: "On" }).click();
      const oxygen = page.getByRole("region", { name: "Oxygen" });
      await oxygen.getByRole("button", { name: "+ Add Cylinder" }).click();
      await oxygen.getByLabel("Size (L)").fill("50");
      await oxygen.getByLabel("Pressure (bar)").fill("200");
      await page.getByText(/achievable from configured sources/).waitFor();
      await page.getByText("Ready to calculate blending requirements").waitFor();
      writeScreenshot(`${t.name} conditions`, await page.screenshot());
      await page.getByText("Ready to calculate blending requirements").scrollIntoViewIfNeeded();
      writeScreenshot(`${t.name} decant supply`, await page.screenshot());
      await page.getByRole("button", { name: "Next →" }).click();
      await page.getByText(/^Step 1 of /).waitFor();
      writeScreenshot(`${t.name} instruction`, await page.screenshot());
      while ((await page.getByText("Final Result").count()) === 0) await page.getByRole("button", { name: "Next →" }).click();
      writeScreenshot(`${t.name} final`, await page.screenshot());
      await context.close();
    });
  }
});
