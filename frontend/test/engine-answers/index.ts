// The captured engine answers, with their arguments, for unit tests (see capture.mjs).
import { existsSync, readFileSync } from "node:fs";
import { resolve } from "node:path";

import { CAPTURED } from "./cases.mjs";

export interface CapturedAnswer {
  name: string;
  command: string;
  args: unknown;
  data: unknown;
}

const root = resolve(__dirname, "../../..");

/** Every captured answer; argument files recorded but not captured yet are left out (capture.mjs --check fails on them). */
export function capturedAnswers(): CapturedAnswer[] {
  return CAPTURED.filter((entry) => existsSync(resolve(__dirname, `${entry.name}.json`))).map((entry) => {
    const stored = JSON.parse(readFileSync(resolve(__dirname, `${entry.name}.json`), "utf8")) as { data: unknown };
    return {
      name: entry.name,
      command: entry.command,
      args: JSON.parse(readFileSync(resolve(root, entry.argsFile), "utf8")) as unknown,
      data: stored.data,
    };
  });
}

export function capturedAnswer(name: string): CapturedAnswer {
  const found = capturedAnswers().find((answer) => answer.name === name);
  if (!found) throw new Error(`no captured engine answer ${name}`);
  return found;
}
