import "../common-ui/tokens.css";
import "../common-ui/ui.css";
import "./frame.css";
import "./startup.css";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";

import { AuthPage, authToken, handleInvitationLink, TermsGate } from "../account";
import { ErrorBoundary } from "../common-ui/error-boundary";
import { themeStore } from "../common-ui/theme";
import { isDesktopShell, registerTokenProvider } from "./api";
import { suppressContextMenu } from "./context-menu";
import { ROUTE_PAGES } from "./route-pages";
import { ShellRoot } from "./shell-root";
import { GATE_PAGES } from "./sign-in-gate";

// The desktop host opens the entry page by its file name; the interface's own path for it is "/".
if (window.location.pathname === "/index.html") {
  window.history.replaceState(window.history.state, "", `/${window.location.search}${window.location.hash}`);
}
if (isDesktopShell()) suppressContextMenu(document);
registerTokenProvider(authToken);
handleInvitationLink();
// The sign-in page inside the gate and at "/auth"; the terms gate over every page.
GATE_PAGES.signIn = AuthPage;
ROUTE_PAGES.auth = AuthPage;
// The theme store takes over from the entry page's inline script.
themeStore();
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ErrorBoundary variant="screen">
      <BrowserRouter>
        <ShellRoot />
        <TermsGate />
      </BrowserRouter>
    </ErrorBoundary>
  </StrictMode>,
);
