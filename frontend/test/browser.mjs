// Debian's Chromium driven by playwright-core: the system browser, never a downloaded one. One
// browser per suite; each test takes a fresh context.
import { chromium } from "playwright-core";

export async function launchChromium() {
  const executablePath = process.env.BENTHORIX_CHROMIUM;
  if (!executablePath) throw new Error("BENTHORIX_CHROMIUM names the Chromium executable");
  return chromium.launch({
    executablePath,
    headless: true,
    // Root in CI has no user namespace sandbox; /dev/shm may be small in containers.
    chromiumSandbox: false,
    args: ["--disable-dev-shm-usage", "--disable-gpu", "--no-first-run"],
  });
}
