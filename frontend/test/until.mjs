// Waits for something outside the page (the fake service's model, say) to come true.

/** Resolves once `check` is truthy; fails naming `what` after `timeoutMs`. */
export async function until(check, what, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
