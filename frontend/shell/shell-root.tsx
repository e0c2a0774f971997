// The root component: the connectivity monitor, the document title, and the frame with the route
// table.
import { useEffect } from "react";
import { useLocation } from "react-router";

import { AppFrame } from "./app-frame";
import { startConnectivityMonitor } from "./connectivity";
import { renderRoute } from "./route-pages";
import { documentTitle } from "./routes";

export function ShellRoot() {
  const location = useLocation();

  useEffect(() => startConnectivityMonitor(), []);

  useEffect(() => {
    document.title = documentTitle(location.pathname);
  }, [location.pathname]);

  return <AppFrame account={null} renderPath={renderRoute} />;
}
