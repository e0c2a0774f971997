// Starts `benthorix-cli serve --port 0` for a suite: the real engine behind "/api/engine/*".
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

/** @returns {Promise<{ url: string, stop: () => Promise<void> }>} */
export async function startEngineServer(cliBinary = process.env.BENTHORIX_CLI_BIN) {
  if (!cliBinary) throw new Error("BENTHORIX_CLI_BIN names benthorix-cli");
  // The CLI's log goes to a scratch state folder, never the user's.
  const stateHome = mkdtempSync(join(tmpdir(), "benthorix-engine-"));
  const child = spawn(cliBinary, ["serve", "--port", "0"], {
    env: { ...process.env, XDG_STATE_HOME: stateHome },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  const url = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", (line) => {
      const found = /^listening on (http:\/\/127\.0\.0\.1:\d+)$/.exec(line);
      if (found) resolve(found[1]);
      else reject(new Error(`benthorix-cli serve said: ${line}`));
    });
    child.once("exit", (code) => reject(new Error(`benthorix-cli serve ended with ${code}`)));
  });
  return {
    url,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await exited;
      rmSync(stateHome, { recursive: true, force: true });
    },
  };
}
