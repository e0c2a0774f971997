// The planner page in a browser context of its own, for the browser suites.
import { writeScreenshot } from "./screenshots.mjs";
import { seededSessionScript } from "./session.mjs";

/** Opens `path` signed in as `session` and waits for the planner page; page errors are collected. */
export async function openPlannerPage(browser, origin, session, path, viewport = { width: 1400, height: 900 }, contextOptions = {}) {
  const context = await browser.newContext({ viewport, ...contextOptions });
  await context.addInitScript(seededSessionScript(session.token, session.user));
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${origin}${path}`);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
  await page.locator(".boot-veil").waitFor({ state: "detached" });
  await page.locator(".planner-page").first().waitFor({ timeout: 60000 });
  return { context, page, errors };
}

/** The whole page: the frame scrolls inside, so the window is made as tall as the content. */
export async function wholePage(page, name, viewport) {
  const height = await page.evaluate(() => Math.max(...[...document.querySelectorAll("[data-frame-main], .planner-page")].map((element) => element.scrollHeight), 0));
  await page.setViewportSize({ width: viewport.width, height: Math.min(4000, Math.max(viewport.height, height + 160)) });
  writeScreenshot(name, await page.screenshot());
  await page.setViewportSize(viewport);
}
