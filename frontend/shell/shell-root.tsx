// The root component: restores the session once, starts the connectivity monitor, runs the
// start-up screens' reveal timing, follows the session status (the gate or the frame, and the
// features' signed-in and signed-out effects), and keeps the desktop host in step (help page,
// status bar, deep links).
import { useEffect, useRef } from "react";
import { useLocation, useNavigate } from "react-router";
import { useStore } from "zustand";

import { useAuthStore } from "../account";
import { PlansPanelContent, plansSessionEffect, useOpenPlanName, usePlanDeleteNotice, usePlansRouteWatcher } from "../planner/plan-shell";
import { useFrameAccount } from "./account-avatar";
import { AppFrame } from "./app-frame";
import { BootVeil } from "./boot-veil";
import { startConnectivityMonitor } from "./connectivity";
import { useDeepLinks, useHelpContext, useStatusBar } from "./desktop-effects";
import { useRevealTiming } from "./reveal-timing";
import { renderRoute } from "./route-pages";
import { documentTitle } from "./routes";
import { currentScreenClass, useScreenClass } from "./screen-class";
import { runSessionEffects, SESSION_EFFECTS } from "./session-effects";
import { SignInGate } from "./sign-in-gate";
import { splashDismissed } from "./splash";
import { checkForUpdate } from "./update-store";
import { UpdateScreen } from "./update-screen";

const isPhoneNow = () => currentScreenClass() === "phone";

SESSION_EFFECTS.push(plansSessionEffect(useAuthStore));
const PANELS = { plans: { title: "Plans", content: <PlansPanelContent /> } };

// The session is restored, and the update feed asked, once per page load, even when the root
// mounts again.
let hydrateStarted = false;
let updateChecked = false;

/** Lets the next mount restore the session and check for updates again (tests). */
export function resetShellRoot(): void {
  hydrateStarted = false;
  updateChecked = false;
}

function isAuthPath(path: string): boolean {
  return path.toLowerCase().replace(/\/+$/, "") === "/auth";
}

export function ShellRoot() {
  const location = useLocation();
  const navigate = useNavigate();
  const path = location.pathname;
  const isPhone = useScreenClass() === "phone";
  const hydrated = useStore(useAuthStore, (state) => state.hydrated);
  const status = useStore(useAuthStore, (state) => state.status);
  const user = useStore(useAuthStore, (state) => state.user);
  const token = useStore(useAuthStore, (state) => state.token);
  const account = useFrameAccount(user, token);
  const signedIn = status === "signedIn";
  const reveal = useRevealTiming(hydrated, isPhoneNow);

  useEffect(() => {
    if (hydrateStarted) return;
    hydrateStarted = true;
    void useAuthStore.getState().hydrate();
  }, []);

  useEffect(() => startConnectivityMonitor(), []);

  useEffect(() => {
    if (!hydrated || updateChecked) return;
    updateChecked = true;
    void checkForUpdate();
  }, [hydrated]);

  // The desktop suite waits for this mark: the splash has been dealt with.
  useEffect(() => {
    void splashDismissed().then(() => {
      document.documentElement.dataset.ready = "true";
    });
  }, []);

  useEffect(() => {
    runSessionEffects(signedIn);
  }, [signedIn]);

  // A sign-in on the sign-in page moves on to Home; anywhere else the page of the path shows.
  const wasSignedIn = useRef(signedIn);
  useEffect(() => {
    if (signedIn && !wasSignedIn.current && isAuthPath(path)) navigate("/", { replace: true });
    wasSignedIn.current = signedIn;
  }, [signedIn, path, navigate]);

  useEffect(() => {
    document.title = documentTitle(path);
  }, [path]);

  usePlansRouteWatcher();
  const planStatus = usePlanDeleteNotice();
  const planName = useOpenPlanName();

  useHelpContext(path);
  useStatusBar();
  useDeepLinks();

  const moveOn = () => {
    if (isAuthPath(window.location.pathname)) navigate("/", { replace: true });
  };

  return (
    <>
      {hydrated ? signedIn ? <AppFrame account={account} renderPath={renderRoute} panels={PANELS} status={planStatus} titleNames={{ planName }} /> : <SignInGate onSignedIn={moveOn} /> : null}
      <UpdateScreen />
      {reveal.state === "done" ? null : <BootVeil exiting={reveal.state === "revealing"} onExited={reveal.veilExited} scene={isPhone} />}
    </>
  );
}
