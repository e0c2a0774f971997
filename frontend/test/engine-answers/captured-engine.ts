// A stand-in for `callEngine` in unit tests that answers only from the captured engine answers:
// a call whose arguments were never captured fails, so no answer is ever made up.
import { isDeepStrictEqual } from "node:util";

import { capturedAnswers, type CapturedAnswer } from "./index";

let cache: CapturedAnswer[] | null = null;

/** The captured answer of a command for exactly these arguments, or a rejection naming the gap. */
export function capturedEngineCall<T = unknown>(command: string, args: unknown): Promise<T> {
  cache ??= capturedAnswers();
  // Arguments go through JSON as they would over the bridge (undefined members vanish).
  const sent = JSON.parse(JSON.stringify(args)) as unknown;
  const found = cache.find((answer) => answer.command === command && isDeepStrictEqual(answer.args, sent));
  if (!found) return Promise.reject(new Error(`No captured answer of ${command} for ${JSON.stringify(sent)}`));
  return Promise.resolve(structuredClone(found.data) as T);
}
