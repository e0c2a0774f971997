import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { isBotCheckRequired, pageOrigin, useBotCheck, useResetFailedChecksOnReconnect } from "./bot-check";
import { BOT_CHECK_RELOAD_HINT, BotCheckStatus, forgetTurnstileLoad } from "./turnstile-widget";

interface FakeControl {
  mode: string;
  delayMs: number;
  renders: Array<Record<string, unknown>>;
  resets: number;
  removed: number;
  count: number;
  verify(id?: string): string | undefined;
  fail(id?: string): void;
  expire(id?: string): void;
}
const fakeScript = readFileSync(resolve(__dirname, "../test/fake-service/fake-turnstile.js"), "utf8");
const fake = () => (window as unknown as { __fakeTurnstile: FakeControl }).__fakeTurnstile;

function installFake(mode = "wait") {
  (window as unknown as { __fakeTurnstileMode: string }).__fakeTurnstileMode = mode;
  new Function(fakeScript)();
}

/** One protected form: its submit sends the token it takes. */
function Form({ online = true, onSubmit }: { online?: boolean; onSubmit: (token: string | undefined) => void }) {
  const check = useBotCheck("login", { required: true, siteKey: "1x00000000000000000000AA" });
  useResetFailedChecksOnReconnect([check], online);
  return (
    <form
      onSubmit={(event) => {
        event.preventDefault();
        onSubmit(check.take());
      }}
    >
      <BotCheckStatus check={check} online={online} hintId="login-check-hint" />
      <button type="submit" disabled={!check.ready} aria-describedby={check.state === "failed" ? "login-check-hint" : undefined}>
        Sign in
      </button>
    </form>
  );
}

beforeEach(() => {
  delete window.turnstile;
  forgetTurnstileLoad();
});
afterEach(() => {
  delete window.turnstile;
});

describe("whether a bot check is required", () => {
  it("is required everywhere but the desktop page's own origin", () => {
    const cases: Array<[string, boolean]> = [
      ["benthorix-app://localhost", false],
      ["http://localhost:1420", true],
      ["https://app.benthorix.example", true],
      ["http://127.0.0.1:8080", true],
      ["benthorix-app://elsewhere", true],
    ];
    for (const [origin, required] of cases) expect(isBotCheckRequired(origin), origin).toBe(required);
    expect(pageOrigin({ protocol: "benthorix-app:", host: "localhost" })).toBe("benthorix-app://localhost");
  });

  it("needs no widget and is ready at once where not required", () => {
    function Desktop() {
      const check = useBotCheck("signup", { required: false });
      return (
        <>
          <BotCheckStatus check={check} online hintId="h" />
          <output>{`${check.ready} ${String(check.take())}`}</output>
        </>
      );
    }
    const { container } = render(<Desktop />);
    expect(screen.getByRole("status").textContent).toBe("true undefined");
    expect(container.querySelector(".turnstile")).toBeNull();
  });
});

describe("the widget with the fake vendor script", () => {
  it("renders with the form's options and gives every submission a fresh token", async () => {
    installFake("wait");
    const sent: Array<string | undefined> = [];
    const { container } = render(<Form onSubmit={(token) => sent.push(token)} />);
    const submit = screen.getByRole("button", { name: "Sign in" }) as HTMLButtonElement;
    await waitFor(() => expect(fake().count).toBe(1));
    expect(fake().renders[0]).toEqual({
      sitekey: "1x00000000000000000000AA", action: "login", theme: "dark", size: "flexible", appearance: "interaction-only",
    });
    expect(container.querySelector("[data-action]")?.getAttribute("data-action")).toBe("login");
    expect(screen.getByText("Checking you are not a bot")).toBeTruthy();
    expect(submit.disabled).toBe(true);

    act(() => void fake().verify());
    expect(submit.disabled).toBe(false);
    expect(container.querySelector(".turnstile")?.getAttribute("data-state")).toBe("verified");
    expect(screen.getByText("Verified")).toBeTruthy();

    fireEvent.click(submit);
    expect(submit.disabled).toBe(true);
    expect(fake().resets).toBe(1);
    fireEvent.submit(submit.closest("form")!);
    act(() => void fake().verify());
    fireEvent.click(submit);
    expect(sent.map((token) => token?.replace(/^fake-turnstile-\w+-/, ""))).toEqual(["1", undefined, "2"]);
  });

  it("shows a failure, the reload hint only online, and retries when the page comes back online", async () => {
    installFake("wait");
    const { container, rerender } = render(<Form online={false} onSubmit={() => undefined} />);
    await waitFor(() => expect(fake().count).toBe(1));
    act(() => fake().fail());
    expect(screen.getByText("Check did not complete")).toBeTruthy();
    expect(container.querySelector(".turnstile")?.getAttribute("data-state")).toBe("failed");
    expect(screen.queryByText(BOT_CHECK_RELOAD_HINT)).toBeNull();
    fake().mode = "verify";
    rerender(<Form online onSubmit={() => undefined} />);
    await waitFor(() => expect(screen.getByText("Verified")).toBeTruthy());
    expect(fake().resets).toBe(1);
    expect((screen.getByRole("button", { name: "Sign in" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("shows the hint online after a failure and describes the submit button with it", async () => {
    installFake("fail");
    render(<Form online onSubmit={() => undefined} />);
    const hint = await screen.findByText(BOT_CHECK_RELOAD_HINT);
    expect(hint.id).toBe("login-check-hint");
    expect(screen.getByRole("button", { name: "Sign in" }).getAttribute("aria-describedby")).toBe("login-check-hint");
  });

  it("fails when the script cannot load and loads again on the next reset", async () => {
    function Reload() {
      const check = useBotCheck("reset", { required: true, siteKey: "k" });
      const [, force] = useState(0);
      return (
        <>
          <BotCheckStatus check={check} online hintId="h" />
          <button onClick={() => (check.reset(), force((n) => n + 1))}>Again</button>
          <span data-testid="ready">{String(check.ready)}</span>
        </>
      );
    }
    const { container } = render(<Reload />);
    const script = document.head.querySelector("script[src]") as HTMLScriptElement;
    expect(script).toBeTruthy();
    act(() => void script.dispatchEvent(new Event("error")));
    await waitFor(() => expect(container.querySelector(".turnstile")?.getAttribute("data-state")).toBe("failed"));
    expect(document.head.querySelector("script[src]")).toBeNull();
    expect(screen.getByText(BOT_CHECK_RELOAD_HINT)).toBeTruthy();

    installFake("verify");
    fireEvent.click(screen.getByRole("button", { name: "Again" }));
    await waitFor(() => expect(screen.getByTestId("ready").textContent).toBe("true"));
  });

  it("rejects a script that loads without installing its API, and removes the widget on unmount", async () => {
    const { container, unmount } = render(<Form onSubmit={() => undefined} />);
    const script = document.head.querySelector("script[src]") as HTMLScriptElement;
    act(() => void script.dispatchEvent(new Event("load")));
    await waitFor(() => expect(container.querySelector(".turnstile")?.getAttribute("data-state")).toBe("failed"));
    unmount();
    document.head.querySelectorAll("script").forEach((element) => element.remove());

    forgetTurnstileLoad();
    installFake("verify");
    const again = render(<Form onSubmit={() => undefined} />);
    await waitFor(() => expect(fake().count).toBe(1));
    again.unmount();
    expect([fake().count, fake().removed]).toEqual([0, 1]);
  });
});
