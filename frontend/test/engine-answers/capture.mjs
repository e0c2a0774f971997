#!/usr/bin/env node
// Captures the engine answers that unit tests use from the real `benthorix-cli`, so that none is
// written by hand. `node capture.mjs` rewrites them; `node capture.mjs --check` fails when one no
// longer matches what the engine answers. BENTHORIX_CLI_BIN names the executable.
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { isDeepStrictEqual, promisify } from "node:util";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { CAPTURED } from "./cases.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../../..");
const cli = process.env.BENTHORIX_CLI_BIN;
if (!cli) {
  console.error("BENTHORIX_CLI_BIN must name benthorix-cli");
  process.exit(2);
}
const check = process.argv.includes("--check");
const stateHome = mkdtempSync(join(tmpdir(), "benthorix-capture-"));
const run = promisify(execFile);

// The hybrid solvers report how long their search took, which no two runs share.
function untimed(answer) {
  const stats = answer.data?.hybridOutput?.solverStats;
  if (!stats) return answer;
  const copy = structuredClone(answer);
  delete copy.data.hybridOutput.solverStats.runtimeMs;
  return copy;
}

let stale = 0;
try {
  for (const entry of CAPTURED) {
    const { stdout } = await run(cli, [entry.command, join(root, entry.argsFile)], {
      env: { ...process.env, XDG_STATE_HOME: stateHome },
      maxBuffer: 256 * 1024 * 1024,
    });
    const answer = { command: entry.command, argsFile: entry.argsFile, data: JSON.parse(stdout) };
    const file = join(here, `${entry.name}.json`);
    if (check) {
      const stored = JSON.parse(readFileSync(file, "utf8"));
      if (!isDeepStrictEqual(untimed(stored), untimed(answer))) {
        console.error(`stale: ${entry.name}.json differs from what ${entry.command} answers now; run capture.mjs`);
        stale++;
      }
    } else {
      writeFileSync(file, `${JSON.stringify(answer, null, 1)}\n`);
    }
  }
} finally {
  rmSync(stateHome, { recursive: true, force: true });
}
if (check) console.log(`${CAPTURED.length - stale} passed, ${stale} failed`);
process.exit(stale === 0 ? 0 : 1);
