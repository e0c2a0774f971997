// A test page: the interface's own engine bridge, driven by the browser suite through
// `window.benthorixTest`.
import { type EngineCommand, postEngineCommand } from "../../shell/api";

declare global {
  interface Window {
    benthorixTest: {
      postEngineCommand: (cmd: string, args: unknown) => Promise<{ ok: true; data: unknown } | { ok: false; error: string }>;
    };
  }
}

window.benthorixTest = {
  postEngineCommand: (cmd, args) =>
    postEngineCommand(cmd as EngineCommand, args).then(
      (data) => ({ ok: true as const, data }),
      (error: unknown) => ({ ok: false as const, error: error instanceof Error ? error.message : String(error) }),
    ),
};
document.getElementById("status")!.textContent = "ready";
document.documentElement.dataset.ready = "true";
