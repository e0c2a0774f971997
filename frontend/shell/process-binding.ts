// The desktop's process plug-in as the page reaches it. Loaded on demand, desktop only.
import { invokeNative } from "./api";

/** Starts the installed program afresh in place of this one. */
export async function restart(): Promise<void> {
  await invokeNative("process.restart");
}
