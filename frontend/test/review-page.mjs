// The Review step's test page in a new browser context at a phone or desktop viewport, with one plan
// opened on it. The caller waits for the state it needs.

/**
 * `preset` is the stored schedule view ("basic", "slate", "advanced"); `errors` collects the page's
 * uncaught errors.
 */
export async function openReviewPage(suite, width, { preset, plan = "trimix" } = {}) {
  const context = await suite.browser.newContext({ viewport: { width, height: width < 768 ? 812 : 900 } });
  if (preset) await context.addInitScript((value) => localStorage.setItem("benthorix.scheduleView", value), preset);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${suite.service.origin}/__test/review.html`);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "true");
  await page.evaluate((name) => window.benthorixReview.open(name), plan);
  return { page, context, errors };
}
