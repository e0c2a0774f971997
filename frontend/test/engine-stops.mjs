// The engine's own answer for an input a page sent, and the stop rows a page's schedule shows, for
// browser suites that compare that schedule with `benthorix-cli plan_dive`.
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

import { SCHEDULE_ROWS_SCRIPT } from "./schedule-rows.mjs";

export { engineStopRows } from "./schedule-rows.mjs";

/** `benthorix-cli <command>` on `args`, its printed answer parsed. */
export async function cliAnswer(command, args) {
  const dir = mkdtempSync(join(tmpdir(), "benthorix-cli-"));
  try {
    const file = join(dir, "args.json");
    writeFileSync(file, JSON.stringify(args));
    const { stdout } = await promisify(execFile)(process.env.BENTHORIX_CLI_BIN, [command, file], {
      env: { ...process.env, XDG_STATE_HOME: dir },
      maxBuffer: 256 * 1024 * 1024,
    });
    return JSON.parse(stdout);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** `benthorix-cli plan_dive` on `args`, its printed answer parsed. */
export const cliPlanDive = (args) => cliAnswer("plan_dive", args);

/** The stop rows of the review's schedule table (depth, time, runtime, gas), Advanced preset. */
export async function advancedStopRows(page) {
  const rows = await page.evaluate(SCHEDULE_ROWS_SCRIPT);
  return rows.filter((cells) => cells[1] === "Stop").map((cells) => [cells[0], cells[2], cells[3], cells[4]]);
}
