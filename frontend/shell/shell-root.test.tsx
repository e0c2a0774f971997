import { act, render, screen } from "@testing-library/react";
import { MemoryRouter, useLocation, useNavigationType } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useAuthStore, type AccountUser } from "../account";
import { setScreenWidth } from "../test/media";
import { keepsContextMenu } from "./context-menu";
import { FULLSCREEN_EVENT, resetDeepLinks, useDeepLinks } from "./desktop-effects";
import { NEW_URL_EVENT, bindDeepLinks } from "./deep-link-binding";
import { resetConnectivity } from "./connectivity";
import { runSessionEffects } from "./session-effects";
import { resetShellRoot, ShellRoot } from "./shell-root";
import { resetSplash } from "./splash";

vi.setConfig({ testTimeout: 20000 });

const user = {
  id: "u1",
  firstName: "Alex",
  lastName: "Diver",
  email: "alex@example.com",
  emailVerified: true,
  pendingEmail: null,
  avatarUrl: null,
  twoFactor: { totpEnabled: false, emailEnabled: false, recoveryCodesRemaining: 0 },
  onboarded: true,
  acceptedTermsVersion: "1.0",
  preferences: { language: "en", units: "metric" },
} as AccountUser;

let location = { pathname: "", navigationType: "" };
function LocationProbe() {
  const where = useLocation();
  location = { pathname: where.pathname, navigationType: useNavigationType() };
  return null;
}

function renderShell(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <LocationProbe />
      <ShellRoot />
    </MemoryRouter>,
  );
}

const invoke = vi.fn<(cmd: string, args?: unknown) => Promise<unknown>>();
const hydrate = vi.fn(async () => {});

beforeEach(() => {
  window.scrollTo = () => {};
  setScreenWidth(1400);
  resetConnectivity();
  resetShellRoot();
  resetSplash();
  resetDeepLinks();
  invoke.mockReset();
  invoke.mockResolvedValue(null);
  hydrate.mockClear();
  useAuthStore.setState({ hydrated: true, status: "signedOut", user: null, token: null, hydrate });
});

afterEach(() => {
  delete window.__BENTHORIX_IPC__;
  vi.useRealTimers();
});

describe("the session gate", () => {
  it("shows only the veil's Loading Benthorix until the session is restored", async () => {
    useAuthStore.setState({ hydrated: false, status: "signedOut", token: "t" });
    renderShell("/plans/abc");
    expect(hydrate).toHaveBeenCalledOnce();
    expect(screen.getByRole("status", { busy: true }).textContent).toBe("Loading Benthorix");
    expect(document.querySelector(".app-frame, .sign-in-gate")).toBeNull();
    act(() => useAuthStore.setState({ hydrated: true }));
    expect(document.querySelector(".sign-in-gate")).not.toBeNull();
  });

  it("shows the gate at the path of a signed-out page and keeps the path", () => {
    renderShell("/plans/abc");
    expect(document.querySelector(".sign-in-gate")).not.toBeNull();
    expect(screen.getByText("Plan Smarter, Dive Safer")).toBeTruthy();
    expect(location.pathname).toBe("/plans/abc");
    act(() => useAuthStore.setState({ status: "signedIn", user, token: "t" }));
    expect(location.pathname).toBe("/plans/abc");
    expect(screen.getByRole("button", { name: "Account: Alex" })).toBeTruthy();
  });

  it("lands on Home after a sign-in on the sign-in page", () => {
    renderShell("/auth");
    act(() => useAuthStore.setState({ status: "busy" }));
    act(() => useAuthStore.setState({ status: "signedIn", user, token: "t" }));
    expect(location.pathname).toBe("/");
    expect(location.navigationType).toBe("REPLACE");
  });

  it("returns to the gate at the same path on signing out", () => {
    useAuthStore.setState({ status: "signedIn", user, token: "t" });
    renderShell("/tools");
    expect(document.querySelector(".app-frame")).not.toBeNull();
    act(() => useAuthStore.setState({ status: "signedOut", user: null, token: null }));
    expect(document.querySelector(".sign-in-gate")).not.toBeNull();
    expect(location.pathname).toBe("/tools");
  });

  it("runs every session effect on a change of status, even after one fails", () => {
    const calls: string[] = [];
    const effects = [
      { name: "first", onSignedIn: () => { throw new Error("boom"); }, onSignedOut: () => calls.push("first out") },
      { name: "second", onSignedIn: () => calls.push("second in") },
    ];
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    runSessionEffects(true, effects);
    runSessionEffects(false, effects);
    expect(calls).toEqual(["second in", "first out"]);
    expect(logged).toHaveBeenCalledOnce();
    logged.mockRestore();
  });
});

describe("the desktop host", () => {
  beforeEach(() => {
    window.__BENTHORIX_IPC__ = { invoke };
  });

  const calls = (cmd: string) => invoke.mock.calls.filter(([name]) => name === cmd).map(([, args]) => args);

  it("sends the status bar's hidden flag on full-screen open and close, and false on unmount", () => {
    const { unmount } = renderShell("/");
    act(() => {
      window.dispatchEvent(new CustomEvent(FULLSCREEN_EVENT, { detail: { open: true } }));
      window.dispatchEvent(new CustomEvent(FULLSCREEN_EVENT, { detail: { open: false } }));
    });
    unmount();
    expect(calls("set_status_bar_hidden")).toEqual([{ hidden: true }, { hidden: false }, { hidden: false }]);
  });

  it("sends the help page of every path and ignores a failure", async () => {
    invoke.mockImplementation(async (cmd) => {
      if (cmd === "set_help_context") throw new Error("no help");
      return null;
    });
    useAuthStore.setState({ status: "signedIn", user, token: "t" });
    renderShell("/dives/computers/ab");
    await act(async () => {});
    expect(calls("set_help_context")).toEqual([{ path: "/log/pairing" }]);
  });
});

describe("deep links", () => {
  beforeEach(() => {
    window.__BENTHORIX_IPC__ = { invoke };
  });

  function DeepLinks({ load }: { load: Parameters<typeof useDeepLinks>[0] }) {
    useDeepLinks(load);
    return null;
  }

  function renderLinks(path: string, load: Parameters<typeof useDeepLinks>[0] = async () => bindDeepLinks) {
    return render(
      <MemoryRouter initialEntries={[path]}>
        <LocationProbe />
        <DeepLinks load={load} />
      </MemoryRouter>,
    );
  }

  it("opens the launch URL once per page load, as a new entry", async () => {
    invoke.mockImplementation(async (cmd) => (cmd === "deep_link.get_current" ? ["benthorix://open/plans/abc"] : null));
    const { unmount } = renderLinks("/");
    await act(async () => {});
    expect(location).toEqual({ pathname: "/plans/abc", navigationType: "PUSH" });
    unmount();
    renderLinks("/");
    await act(async () => {});
    expect(location.pathname).toBe("/");
    expect(calls("deep_link.get_current")).toHaveLength(1);
  });

  it("takes the last accepted URL of a later launch, and drops refused ones", async () => {
    invoke.mockResolvedValue(null);
    renderLinks("/tools");
    await act(async () => {});
    act(() => {
      window.dispatchEvent(new CustomEvent(NEW_URL_EVENT, { detail: ["benthorix://open/settings"] }));
    });
    expect(location.pathname).toBe("/tools");
    act(() => {
      window.dispatchEvent(new CustomEvent(NEW_URL_EVENT, { detail: ["benthorix://open/dives", "benthorix://other/plans"] }));
    });
    expect(location.pathname).toBe("/dives");
  });

  it("logs once when the binding cannot load, and runs without deep links", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    renderLinks("/", () => Promise.reject(new Error("chunk missing")));
    await act(async () => {});
    expect(logged).toHaveBeenCalledOnce();
    expect(logged.mock.calls[0]).toEqual(["[deep-link] unavailable:", new Error("chunk missing")]);
    logged.mockRestore();
  });

  function calls(cmd: string) {
    return invoke.mock.calls.filter(([name]) => name === cmd);
  }
});

describe("the context menu", () => {
  it("keeps the web view's menu in fields, editable content and over a selection only", () => {
    document.body.innerHTML = '<input id="i"><textarea id="t"></textarea><div contenteditable="true"><b id="e">x</b></div><p id="p">text</p>';
    const at = (id: string) => document.getElementById(id);
    expect([at("i"), at("t"), at("e"), at("p")].map((target) => keepsContextMenu(target, ""))).toEqual([true, true, true, false]);
    expect(keepsContextMenu(at("p"), "selected words")).toBe(true);
  });
});
