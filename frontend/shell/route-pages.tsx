// The route table's pages: which page each route shows. A feature adds its page here; a route
// without one shows an empty canvas (the frame gives it the route's title as its heading).
import { useEffect, type ComponentType, type ReactNode } from "react";
import { useNavigate } from "react-router";

import { PlannerRoutePage } from "../planner/plan-shell";
import { NotFoundPage } from "./not-found-page";
import { matchRoute, redirectFor, type RouteName } from "./routes";

export const ROUTE_PAGES: Partial<Record<RouteName, ComponentType>> = {
  plans: PlannerRoutePage,
  plan: PlannerRoutePage,
  notFound: NotFoundPage,
};

// An old or bare path: rewritten in place, keeping its query.
function Redirect({ to }: { to: string }) {
  const navigate = useNavigate();
  useEffect(() => {
    navigate({ pathname: to, search: window.location.search }, { replace: true });
  }, [navigate, to]);
  return null;
}

/**
 * The page a path shows. Under an edge swipe (`asUnderlay`) a rewritten path shows its new page
 * without navigating.
 */
export function renderRoute(path: string, asUnderlay = false, pages: Partial<Record<RouteName, ComponentType>> = ROUTE_PAGES): ReactNode {
  const route = matchRoute(path);
  if (route === "redirect") return asUnderlay ? renderRoute(redirectFor(path)!, true, pages) : <Redirect to={redirectFor(path)!} />;
  const Page = pages[route];
  return Page ? <Page /> : null;
}
