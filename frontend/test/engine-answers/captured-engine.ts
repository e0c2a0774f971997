// A stand-in for `callEngine` in unit tests that answers only from the captured engine answers:
// a call whose arguments were never captured fails, so no answer is ever made up. With
// BENTHORIX_RECORD_ENGINE_ARGS=1 such a call also writes its arguments to args/, for capture.mjs.
import { createHash } from "node:crypto";
import { writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { isDeepStrictEqual } from "node:util";

import { capturedAnswers, type CapturedAnswer } from "./index";

let cache: CapturedAnswer[] | null = null;

/** The captured answer of a command for exactly these arguments, or a rejection naming the gap. */
export function capturedEngineCall<T = unknown>(command: string, args: unknown): Promise<T> {
  cache ??= capturedAnswers();
  // Arguments go through JSON as they would over the bridge (undefined members vanish).
  const text = JSON.stringify(args);
  const sent = JSON.parse(text) as unknown;
  const found = cache.find((answer) => answer.command === command && isDeepStrictEqual(answer.args, sent));
  if (found) return Promise.resolve(structuredClone(found.data) as T);
  if (process.env.BENTHORIX_RECORD_ENGINE_ARGS === "1") {
    const key = createHash("sha256").update(`${command}\n${text}`).digest("hex").slice(0, 12);
    writeFileSync(resolve(__dirname, "args", `${command}.${key}.json`), `${JSON.stringify(sent, null, 1)}\n`);
  }
  return Promise.reject(new Error(`No captured answer of ${command} for ${text}`));
}
