// The update dialog over a light page, driven by the browser suite through `window.benthorixTest`:
// an offer, then download events and the install's end, from bindings the suite controls.
import "../../common-ui/tokens.css";
import "../../common-ui/ui.css";
import "../../common-ui/rich-text.css";
import "../../shell/startup.css";

import { createRoot } from "react-dom/client";

import { UpdateScreen } from "../../shell/update-screen";
import { checkForUpdate, resetUpdates } from "../../shell/update-store";
import type { DownloadEvent } from "../../shell/updater-binding";

let emit: (event: DownloadEvent) => void = () => {};
let finish: (error?: Error) => void = () => {};

window.__BENTHORIX_IPC__ = { invoke: async () => null };
window.__BENTHORIX_OS__ = { platform: "linux" };
const api = {
  offer: async (version: string, notes: string) => {
    resetUpdates({
      check: async () => ({ id: "test", version, notes }),
      downloadAndInstall: (_id, onEvent) =>
        new Promise<void>((resolve, reject) => {
          emit = onEvent;
          finish = (error) => (error ? reject(error) : resolve());
        }),
      restart: async () => {},
    });
    await checkForUpdate();
  },
  emit: (event: DownloadEvent) => emit(event),
  fail: () => finish(new Error("the package's digest does not match")),
};
(window as unknown as { benthorixTest: typeof api }).benthorixTest = api;
createRoot(document.getElementById("root")!).render(<UpdateScreen />);
document.documentElement.dataset.ready = "true";
