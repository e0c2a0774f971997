import "../common-ui/tokens.css";
import "../common-ui/ui.css";

import { themeStore } from "../common-ui/theme";
import { invokeNative, isDesktopShell } from "./api";

// Tells the desktop host that the interface is ready, so that it reveals the main window.
async function reportReady(): Promise<void> {
  document.documentElement.dataset.ready = "true";
  if (!isDesktopShell()) return;
  const timeout = new Promise<never>((_, reject) => setTimeout(() => reject(new Error("timed out")), 6000));
  try {
    await Promise.race([invokeNative("close_splashscreen"), timeout]);
  } catch {
    console.error("[splash] could not dismiss the splash window");
  }
}

// The theme store takes over from the entry page's inline script.
themeStore();
void reportReady();
