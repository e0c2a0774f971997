import { act, render } from "@testing-library/react";
import { MemoryRouter, useLocation, useNavigate, useNavigationType } from "react-router";
import { describe, expect, it, vi } from "vitest";

import { setScreenWidth } from "../test/media";
import { useListRootLanding, useRouteWatcher } from "./route-hooks";

let where = { path: "", type: "" };
let go: (to: string) => void = () => {};
function Probe() {
  where = { path: useLocation().pathname, type: useNavigationType() };
  const navigate = useNavigate();
  go = (to) => navigate(to);
  return null;
}

describe("useRouteWatcher", () => {
  it("watches only paths of its section, with their parameters", () => {
    const seen = vi.fn();
    function Watcher() {
      useRouteWatcher("plans", (path, params) => seen(path, params));
      return null;
    }
    render(
      <MemoryRouter initialEntries={["/plans/a%20b"]}>
        <Probe />
        <Watcher />
      </MemoryRouter>,
    );
    act(() => go("/tools"));
    act(() => go("/courses/c1"));
    expect(seen.mock.calls).toEqual([
      ["/plans/a%20b", { planId: "a b" }],
      ["/courses/c1", { courseId: "c1" }],
    ]);
  });
});

describe("useListRootLanding", () => {
  function Landing({ target }: { target?: string }) {
    useListRootLanding("/plans", target);
    return null;
  }

  it("goes in place from the list root once the target is known, not on a phone", () => {
    setScreenWidth(1400);
    const { rerender } = render(
      <MemoryRouter initialEntries={["/plans"]}>
        <Probe />
        <Landing />
      </MemoryRouter>,
    );
    expect(where.path).toBe("/plans");
    rerender(
      <MemoryRouter initialEntries={["/plans"]}>
        <Probe />
        <Landing target="/plans/p1" />
      </MemoryRouter>,
    );
    expect(where).toEqual({ path: "/plans/p1", type: "REPLACE" });

    setScreenWidth(375);
    render(
      <MemoryRouter initialEntries={["/plans"]}>
        <Probe />
        <Landing target="/plans/p1" />
      </MemoryRouter>,
    );
    expect(where.path).toBe("/plans");
  });
});
