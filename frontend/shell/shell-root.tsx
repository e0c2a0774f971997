// The root component: the connectivity monitor, the start-up screens with their reveal timing, the
// document title, and the frame with the route table.
import { useEffect } from "react";
import { useLocation } from "react-router";

import { AppFrame } from "./app-frame";
import { BootVeil } from "./boot-veil";
import { startConnectivityMonitor } from "./connectivity";
import { useRevealTiming } from "./reveal-timing";
import { renderRoute } from "./route-pages";
import { documentTitle } from "./routes";
import { currentScreenClass, useScreenClass } from "./screen-class";
import { splashDismissed } from "./splash";

const isPhoneNow = () => currentScreenClass() === "phone";

export function ShellRoot() {
  const location = useLocation();
  const isPhone = useScreenClass() === "phone";
  // The session store restores at once for now; the sign-in gate waits for it.
  const restored = true;
  const reveal = useRevealTiming(restored, isPhoneNow);

  useEffect(() => startConnectivityMonitor(), []);

  // The desktop suite waits for this mark: the splash has been dealt with.
  useEffect(() => {
    void splashDismissed().then(() => {
      document.documentElement.dataset.ready = "true";
    });
  }, []);

  useEffect(() => {
    document.title = documentTitle(location.pathname);
  }, [location.pathname]);

  return (
    <>
      {restored ? <AppFrame account={null} renderPath={renderRoute} /> : null}
      {reveal.state === "done" ? null : <BootVeil exiting={reveal.state === "revealing"} onExited={reveal.veilExited} scene={isPhone} />}
    </>
  );
}
