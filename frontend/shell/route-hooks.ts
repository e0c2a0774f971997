// The two hooks the feature stores build on to keep the path and their selection in step: a
// watcher of the path within one section, and the landing from a list root on its first entry.
import { useEffect, useRef } from "react";
import { useLocation, useNavigate } from "react-router";

import { routeParams, sectionOf, type RouteParams, type Section } from "./routes";
import { useScreenClass } from "./screen-class";

export interface RouteWatchContext {
  /** Replaces the current entry (a path the store cannot show). */
  replace: (path: string) => void;
  /** Adds an entry (the store's selection moved elsewhere). */
  push: (path: string) => void;
}

/** Calls `watch` with the path and its parameters on every change of path within `section`. */
export function useRouteWatcher(section: Section, watch: (path: string, params: RouteParams, context: RouteWatchContext) => void): void {
  const path = useLocation().pathname;
  const navigate = useNavigate();
  const latest = useRef(watch);
  latest.current = watch;
  useEffect(() => {
    if (sectionOf(path) !== section) return;
    latest.current(path, routeParams(path), {
      replace: (to) => navigate(to, { replace: true }),
      push: (to) => navigate(to),
    });
  }, [path, section, navigate]);
}

function normalized(path: string): string {
  return `/${path.split("/").filter((segment) => segment !== "").join("/")}`.toLowerCase();
}

/**
 * Off the phone, goes in place from the list root `root` to `target` once the store knows it
 * (the active or most recent plan, the first dive, the first review); undefined waits.
 */
export function useListRootLanding(root: "/plans" | "/dives" | "/reviews", target: string | undefined): void {
  const path = useLocation().pathname;
  const navigate = useNavigate();
  const isPhone = useScreenClass() === "phone";
  useEffect(() => {
    if (isPhone || target === undefined || normalized(path) !== root) return;
    navigate(target, { replace: true });
  }, [isPhone, path, root, target, navigate]);
}
