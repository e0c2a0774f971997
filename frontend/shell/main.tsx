import "../common-ui/tokens.css";
import "../common-ui/ui.css";
import "./frame.css";
import "./startup.css";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";

import { ErrorBoundary } from "../common-ui/error-boundary";
import { themeStore } from "../common-ui/theme";
import { ShellRoot } from "./shell-root";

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
