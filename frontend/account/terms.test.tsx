import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { AccountUser } from "./account-types";
import { useAuthStore } from "./auth-store";
import { needsTermsGate, TERMS_DOCUMENT, TERMS_VERSION, termsVersion } from "./terms";
import { TermsGate } from "./terms-gate";
import { DECLINE_CONFIRMATION, TermsGateModal } from "./terms-gate-modal";

describe("the terms version", () => {
  it("is the number of the first bold Version line", () => {
    const cases: Array<[string, string | null]> = [
      ["# Terms\r\n\r\n**Version 1.0 - effective 1 May 2026**\r\n", "1.0"],
      ["**  version 2.3.1** from today", "2.3.1"],
      ["** VERSION 7 **", "7"],
      ["Version 1.0 without bold", null],
      ["**Version one**", null],
      ["**Draft**\n**Version 4.2**\n**Version 5.0**", "4.2"],
      ["", null],
    ];
    for (const [document, version] of cases) expect(termsVersion(document), document).toBe(version);
  });

  it("ships a document with CRLF line endings and version 1.0", () => {
    expect(TERMS_VERSION).toBe("1.0");
    expect(TERMS_DOCUMENT).toContain("\r\n");
    expect(TERMS_DOCUMENT.replace(/\r\n/g, "")).not.toContain("\n");
  });

  it("gates every accepted version but the shipped one, and nothing without a version", () => {
    expect([null, undefined, "0.9", "1.0.1", "1.0"].map((accepted) => needsTermsGate(accepted, "1.0"))).toEqual([
      true, true, true, true, false,
    ]);
    expect(needsTermsGate(null, null)).toBe(false);
  });
});

/** Gives the document region a layout: jsdom has none. */
function layOut(region: HTMLElement, size: { client: number; scroll: number; box?: number }) {
  Object.defineProperty(region, "clientHeight", { configurable: true, value: size.client });
  Object.defineProperty(region, "scrollHeight", { configurable: true, value: size.scroll });
  region.getBoundingClientRect = () => ({ height: size.box ?? size.client }) as DOMRect;
}

describe("the terms modal", () => {
  let frames: FrameRequestCallback[];
  beforeEach(() => {
    frames = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
  });
  afterEach(() => vi.restoreAllMocks());
  const nextFrame = () => act(() => frames.splice(0).forEach((callback) => callback(0)));

  function open(onClose = vi.fn(), onAccept = vi.fn()) {
    render(<TermsGateModal open onClose={onClose} onAccept={onAccept} />);
    const region = screen.getByRole("region", { name: "Terms of Use" });
    const accept = screen.getByRole("button", { name: "Accept & continue" }) as HTMLButtonElement;
    return { region, accept, onClose, onAccept };
  }

  it("needs no scrolling on a window tall enough for the whole document", () => {
    const { region, accept } = open();
    expect(document.activeElement).toBe(region);
    expect(accept.disabled).toBe(true);
    expect(accept.getAttribute("aria-describedby")).toBe("terms-gate-hint");
    expect(screen.getByText("Scroll to the end to enable Accept").id).toBe("terms-gate-hint");
    layOut(region, { client: 600, scroll: 600 });
    nextFrame();
    expect(accept.disabled).toBe(false);
    expect(screen.queryByText("Scroll to the end to enable Accept")).toBeNull();
  });

  it("enables Accept once scrolled to within 24 px of the end", () => {
    const { region, accept, onAccept } = open();
    layOut(region, { client: 500, scroll: 2000 });
    nextFrame();
    expect(accept.disabled).toBe(true);
    region.scrollTop = 1475;
    fireEvent.scroll(region);
    expect(accept.disabled).toBe(true);
    region.scrollTop = 1476;
    fireEvent.scroll(region);
    expect(accept.disabled).toBe(false);
    fireEvent.click(accept);
    expect(onAccept).toHaveBeenCalledOnce();
  });

  it("cannot be dismissed, and declining asks first, keeping the scroll position", () => {
    const { region, onClose } = open();
    layOut(region, { client: 500, scroll: 2000 });
    expect(screen.queryByRole("button", { name: "Close" })).toBeNull();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    fireEvent.mouseDown(document.querySelector(".modal-backdrop")!);
    expect(screen.getByRole("dialog", { name: "Terms of Use" })).toBeTruthy();

    region.scrollTop = 800;
    fireEvent.click(screen.getByRole("button", { name: "Decline" }));
    const group = screen.getByRole("group", { name: "Confirm sign out" });
    expect(group.querySelector("[role=status]")?.textContent).toBe(DECLINE_CONFIRMATION);
    fireEvent.click(screen.getByRole("button", { name: "Back to terms" }));
    expect(screen.getByRole("region", { name: "Terms of Use" })).toBe(region);
    expect(region.scrollTop).toBe(800);
    expect(onClose).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole("button", { name: "Decline" }));
    fireEvent.click(screen.getByRole("button", { name: "Sign out" }));
    expect(onClose).toHaveBeenCalledOnce();
  });
});

describe("the terms gate", () => {
  const user = (acceptedTermsVersion: string | null) =>
    ({
      id: "u", firstName: "A", lastName: "B", email: "a@b.c", emailVerified: true, pendingEmail: null, avatarUrl: null,
      twoFactor: { totpEnabled: false, emailEnabled: false, recoveryCodesRemaining: 0 }, onboarded: true,
      acceptedTermsVersion, preferences: {},
    }) as AccountUser;
  afterEach(() => useAuthStore.setState({ user: null, token: null, status: "signedOut" }));

  it("shows for a user who accepted no version or an older one, never for the shipped one", () => {
    const cases: Array<[string | null, boolean]> = [[null, true], ["0.9", true], ["1.0", false]];
    for (const [accepted, shows] of cases) {
      useAuthStore.setState({ user: user(accepted), token: "t", status: "signedIn" });
      const { unmount } = render(<TermsGate />);
      expect(screen.queryByRole("dialog", { name: "Updated Terms of Use" }) !== null, String(accepted)).toBe(shows);
      if (shows) expect(screen.getByRole("button", { name: "Decline & sign out" })).toBeTruthy();
      unmount();
    }
    useAuthStore.setState({ user: null, token: null, status: "signedOut" });
    render(<TermsGate />);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("signs out locally from the confirmation", async () => {
    useAuthStore.setState({ user: user(null), token: null, status: "signedIn" });
    render(<TermsGate />);
    fireEvent.click(screen.getByRole("button", { name: "Decline & sign out" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Sign out" })));
    expect(useAuthStore.getState().status).toBe("signedOut");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
