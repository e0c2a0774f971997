// One place where every suite's screenshots land: PNG files named after the test, in the CTest
// entry's BENTHORIX_E2E_OUT (build/<preset>/e2e/).
import { mkdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export function screenshotDir() {
  return process.env.BENTHORIX_E2E_OUT ?? join(tmpdir(), "benthorix-e2e");
}

/** "Served page at /plans/x" -> "served-page-at-plans-x". */
export function screenshotName(testName) {
  return testName
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
}

/** Writes the PNG bytes as {name}.png and returns the file's path. */
export function writeScreenshot(testName, png) {
  const bytes = Buffer.from(png);
  if (bytes.subarray(1, 4).toString() !== "PNG") throw new Error(`${testName}: not a PNG image`);
  const dir = screenshotDir();
  mkdirSync(dir, { recursive: true });
  const file = join(dir, `${screenshotName(testName)}.png`);
  writeFileSync(file, bytes);
  return file;
}
