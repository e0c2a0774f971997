import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, useLocation, useNavigate } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { setScreenWidth } from "../test/media";
import { AppFrame, type SectionPanel } from "./app-frame";
import {
  connectivityStore,
  markServiceReachable,
  resetConnectivity,
  setConnectivityClock,
  startOfflineBanner,
  systemClock,
} from "./connectivity";
import type { PanelSection } from "./frame-layout";
import { OfflineBar } from "./offline-bar";
import { renderRoute } from "./route-pages";

// Role queries over the whole frame are slow in jsdom on a loaded machine.
vi.setConfig({ testTimeout: 20000 });

const nextFrames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));

let currentPath = "";
let go: (to: string) => void = () => {};
function PathProbe() {
  currentPath = useLocation().pathname;
  const navigate = useNavigate();
  go = (to) => navigate(to);
  return null;
}

const panels: Partial<Record<PanelSection, SectionPanel>> = {
  plans: { title: "Plans", content: <button type="button">Plan A</button> },
  tools: { title: "Tools", content: <p>tool groups</p> },
};

function Page({ path }: { path: string }) {
  if (path === "/tools") return <h1>Diving tools</h1>;
  return renderRoute(path);
}

function renderFrame(path: string, props: Partial<Parameters<typeof AppFrame>[0]> = {}) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <PathProbe />
      <AppFrame account={{ firstName: "Alex", lastName: "Diver" }} renderPath={(at) => <Page path={at} />} panels={panels} {...props} />
    </MemoryRouter>,
  );
}

beforeEach(async () => {
  window.scrollTo = () => {};
  resetConnectivity();
  await nextFrames();
});

afterEach(() => {
  vi.useRealTimers();
  setConnectivityClock(systemClock);
});

describe("the frame on a tablet", () => {
  beforeEach(() => setScreenWidth(900));

  it("goes to Tools without a panel, and opens then closes Plans on two choices", async () => {
    renderFrame("/");
    fireEvent.click(screen.getByRole("button", { name: "Tools" }));
    expect(currentPath).toBe("/tools");
    const drawer = document.querySelector<HTMLElement>(".side-panel")!;
    expect(drawer.getAttribute("aria-label")).toBe("Tools");
    expect(drawer.hasAttribute("inert")).toBe(true);
    expect(screen.queryByRole("dialog")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Plans" }));
    expect(currentPath).toBe("/plans");
    expect(screen.getByRole("dialog", { name: "Plans" })).toBeTruthy();
    // The drawer is modal: the rail beneath is reached through its backdrop, so choose Plans again
    // the way the rail's own click handler would see it.
    fireEvent.click(screen.getByRole("button", { name: "Plans", hidden: true }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(currentPath).toBe("/plans");
  });

  it("marks the active item and names the account chip", () => {
    renderFrame("/dives/computers/x/y");
    expect(screen.getByRole("button", { name: "Dives" }).getAttribute("aria-current")).toBe("page");
    expect(screen.getByRole("button", { name: "Account: Alex" }).dataset.tour).toBe("nav-account");
    expect(screen.getByText("That page doesn't exist")).toBeTruthy();
  });
});

describe("the frame on a desktop", () => {
  beforeEach(() => setScreenWidth(1400));

  it("closes the panel on Escape and hands focus back", async () => {
    renderFrame("/tools");
    const plans = screen.getByRole("button", { name: "Plans" });
    plans.focus();
    fireEvent.click(plans);
    expect(screen.getByRole("complementary", { name: "Plans" }).className).toContain("side-panel--open");
    screen.getByRole("button", { name: "Plan A" }).focus();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(document.querySelector(".side-panel")?.getAttribute("aria-hidden")).toBe("true");
    expect(document.activeElement).toBe(plans);
  });

  it("puts focus on the page's heading after a change of path, and gives a page without one the route title", async () => {
    renderFrame("/");
    // Home has no page yet: its heading is the hidden route title.
    expect(screen.getByRole("heading", { level: 1, name: "Home" }).dataset.routeTitle).toBe("");
    act(() => go("/tools"));
    await act(nextFrames);
    expect(document.activeElement).toBe(screen.getByRole("heading", { level: 1, name: "Diving tools" }));
    expect(document.querySelector("[data-route-title]")).toBeNull();
    expect(document.querySelector("[data-route-announcer]")?.textContent).toBe("Tools");

    act(() => go("/nope"));
    await act(nextFrames);
    expect(document.activeElement?.textContent).toBe("That page doesn't exist");
    expect(document.querySelector("[data-route-announcer]")?.textContent).toBe("Page not found");
  });

  it("leaves focus alone when it already lies in the rail", async () => {
    renderFrame("/");
    const tools = screen.getByRole("button", { name: "Tools" });
    tools.focus();
    fireEvent.click(tools);
    await act(nextFrames);
    expect(document.activeElement).toBe(tools);
  });

  it("marks the assistant unavailable offline", () => {
    connectivityStore.setState({ online: false, reason: "device" });
    renderFrame("/");
    const assistant = screen.getByRole("button", { name: "Assistant" });
    expect(assistant.title).toBe("The assistant needs an internet connection.");
    fireEvent.click(assistant);
    expect(currentPath).toBe("/");
  });

  it("hides the rail on settings", () => {
    renderFrame("/settings/profile");
    expect(screen.queryByRole("navigation")).toBeNull();
  });
});

describe("the status strip", () => {
  beforeEach(() => setScreenWidth(1400));
  const status = { syncError: "Dive sync failed: the computer went away.", deleteNotice: true, progress: { label: "Syncing dives", done: 2, total: 5 } };

  it("is empty while offline with a sync error pending", () => {
    connectivityStore.setState({ online: false, reason: "server" });
    renderFrame("/", { status });
    expect(document.querySelector(".status-strip")?.textContent).toBe("");
  });

  it("shows the sync error over the delete notice and the progress while online", () => {
    const dismiss = vi.fn();
    renderFrame("/", { status: { ...status, onDismissSyncError: dismiss } });
    expect(document.querySelector(".status-strip")?.textContent).toBe(status.syncError);
    fireEvent.click(screen.getByRole("button", { name: "Dismiss sync message" }));
    expect(dismiss).toHaveBeenCalledOnce();
  });
});

describe("the phone frame", () => {
  beforeEach(() => setScreenWidth(375));

  it("goes Back from a computer to the computers and on to the dives", () => {
    renderFrame("/dives/computers/AA");
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(currentPath).toBe("/dives/computers");
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(currentPath).toBe("/dives");
  });

  it("shows the wordmark and the account on Home, and the plan list as a full page", () => {
    renderFrame("/");
    expect(screen.getByRole("img", { name: "Benthorix" })).toBeTruthy();
    expect(document.querySelector(".app-header-account")?.getAttribute("aria-label")).toBe("Account: Alex");
    expect(document.querySelector(".nav-rail__account")).toBeNull();
    act(() => go("/plans"));
    expect(screen.getByRole("region", { name: "Plans" }).dataset.navDir).toBe("forward");
  });
});

describe("the offline bar", () => {
  beforeEach(() => setScreenWidth(1400));

  it("reads Checking… while a retry runs, and Back online for 4000 ms after coming back", async () => {
    vi.useFakeTimers();
    setConnectivityClock(systemClock);
    let answer: (response: Response) => void = () => {};
    vi.stubGlobal("fetch", vi.fn(() => new Promise<Response>((resolve) => (answer = resolve))));
    const stop = startOfflineBanner();
    render(<OfflineBar />);
    act(() => connectivityStore.setState({ online: false, reason: "server", changedAt: 1 }));
    expect(screen.getByText("Can't reach Benthorix")).toBeTruthy();
    expect(screen.getByText("Planning and dive logs still work. Plans are saved here and sync when you reconnect.")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    const checking = screen.getByRole("button", { name: "Checking…" });
    expect(checking).toHaveProperty("disabled", true);
    await act(async () => answer(new Response("{}")));
    expect(screen.getByText("Back online")).toBeTruthy();
    expect(screen.getByText("Everything is available again.")).toBeTruthy();
    act(() => vi.advanceTimersByTime(3999));
    expect(screen.queryByText("Back online")).toBeTruthy();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByText("Back online")).toBeNull();
    stop();
    vi.unstubAllGlobals();
  });

  it("takes the short detail on a phone, and the page's own detail when given", () => {
    setScreenWidth(375);
    const stop = startOfflineBanner();
    const { rerender } = render(<OfflineBar />);
    act(() => connectivityStore.setState({ online: false, reason: "device", changedAt: 1 }));
    expect(screen.getByText("You're offline")).toBeTruthy();
    expect(screen.getByText("Planner and logs still work.")).toBeTruthy();
    setScreenWidth(1400);
    rerender(<OfflineBar detail="Signing in needs a connection. Your saved dives are still on this device." />);
    act(() => window.dispatchEvent(new Event("resize")));
    expect(screen.getByText("Signing in needs a connection. Your saved dives are still on this device.")).toBeTruthy();
    markServiceReachable();
    stop();
  });
});
