import "../common-ui/tokens.css";
import "../common-ui/ui.css";
import "./frame.css";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";

import { ErrorBoundary } from "../common-ui/error-boundary";
import { themeStore } from "../common-ui/theme";
import { invokeNative, isDesktopShell } from "./api";
import { ShellRoot } from "./shell-root";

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
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ErrorBoundary variant="screen">
      <BrowserRouter>
        <ShellRoot />
      </BrowserRouter>
    </ErrorBoundary>
  </StrictMode>,
);
void reportReady();
