import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { BootVeil } from "./boot-veil";
import { startRevealTiming, type Frames } from "./reveal-timing";
import { dismissSplash, resetSplash, splashDismissed } from "./splash";

const fakeClock = {
  now: () => Date.now(),
  setTimeout: (run: () => void, ms: number) => setTimeout(run, ms),
  clearTimeout: (handle: unknown) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

// Frames every 16 ms on the fake clock.
function fakeFrames(hidden = false): Frames {
  return {
    request: (run) => setTimeout(run, 16),
    cancel: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    isPageHidden: () => hidden,
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
});

afterEach(() => {
  vi.useRealTimers();
  resetSplash();
});

describe("the reveal timing", () => {
  function start(isPhone: boolean, options: { hidden?: boolean; dismiss?: () => Promise<void> } = {}) {
    const revealedAt: number[] = [];
    const dismiss = vi.fn(options.dismiss ?? (() => Promise.resolve()));
    const timing = startRevealTiming({
      clock: fakeClock,
      frames: fakeFrames(options.hidden),
      isPhone: () => isPhone,
      dismiss,
      onReveal: () => revealedAt.push(Date.now()),
    });
    return { timing, revealedAt, dismiss };
  }

  const cases = [
    { isPhone: false, earliest: 500 },
    { isPhone: true, earliest: 2000 },
  ];
  for (const { isPhone, earliest } of cases) {
    it(`starts the veil's exit no earlier than ${earliest} ms after mount on a ${isPhone ? "phone" : "desktop"}`, async () => {
      const { timing, revealedAt, dismiss } = start(isPhone);
      await vi.advanceTimersByTimeAsync(100);
      timing.restored();
      await vi.advanceTimersByTimeAsync(earliest - 101);
      expect(revealedAt).toEqual([]);
      await vi.advanceTimersByTimeAsync(1);
      expect(revealedAt).toEqual([earliest]);
      expect(dismiss).toHaveBeenCalled();
      timing.stop();
    });
  }

  it("waits for no minimum once the veil has shown long enough, only for two frames", async () => {
    const { timing, revealedAt } = start(false);
    await vi.advanceTimersByTimeAsync(900);
    timing.restored();
    await vi.advanceTimersByTimeAsync(40);
    // Two 16 ms frames, then no further wait.
    expect(revealedAt).toHaveLength(1);
    expect(revealedAt[0]).toBeGreaterThanOrEqual(932);
    expect(revealedAt[0]).toBeLessThan(940);
    timing.stop();
  });

  it("skips the frame wait on a hidden page", async () => {
    const { timing, revealedAt } = start(false, { hidden: true });
    await vi.advanceTimersByTimeAsync(900);
    timing.restored();
    await vi.advanceTimersByTimeAsync(0);
    expect(revealedAt).toEqual([900]);
    timing.stop();
  });

  it("waits for the splash's dismissal", async () => {
    let dismissed: () => void = () => {};
    const { timing, revealedAt } = start(false, { dismiss: () => new Promise<void>((resolve) => (dismissed = resolve)) });
    timing.restored();
    await vi.advanceTimersByTimeAsync(1500);
    expect(revealedAt).toEqual([]);
    dismissed();
    await vi.advanceTimersByTimeAsync(0);
    expect(revealedAt).toEqual([1500]);
    timing.stop();
  });

  it("dismisses the splash at 2500 ms when the restore never comes, and never reveals", async () => {
    const { timing, revealedAt, dismiss } = start(false);
    await vi.advanceTimersByTimeAsync(2499);
    expect(dismiss).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(dismiss).toHaveBeenCalledOnce();
    await vi.advanceTimersByTimeAsync(10000);
    expect(revealedAt).toEqual([]);
    timing.stop();
  });

  it("does nothing after it was stopped (unmount)", async () => {
    const { timing, revealedAt, dismiss } = start(false);
    timing.restored();
    timing.stop();
    await vi.advanceTimersByTimeAsync(5000);
    expect(dismiss).not.toHaveBeenCalled();
    expect(revealedAt).toEqual([]);
  });
});

describe("dismissSplash", () => {
  it("resolves at once in a browser, without a command", async () => {
    const invoke = vi.fn();
    resetSplash({ isDesktop: () => false, invoke });
    let done = false;
    void splashDismissed().then(() => (done = true));
    await dismissSplash();
    await Promise.resolve();
    expect(done).toBe(true);
    expect(invoke).not.toHaveBeenCalled();
  });

  it("logs the one line after 6000 ms when close_splashscreen never answers, and counts as done", async () => {
    const log = vi.fn();
    const invoke = vi.fn(() => new Promise<unknown>(() => {}));
    resetSplash({ isDesktop: () => true, invoke, log });
    let done = false;
    void dismissSplash().then(() => (done = true));
    void dismissSplash();
    await vi.advanceTimersByTimeAsync(5999);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
    expect(invoke).toHaveBeenCalledOnce();
    expect(invoke).toHaveBeenCalledWith("close_splashscreen");
    expect(log).toHaveBeenCalledOnce();
    expect(log.mock.calls[0]![0]).toBe("[splash] could not dismiss the splash window");
    await vi.advanceTimersByTimeAsync(60000);
    expect(log).toHaveBeenCalledOnce();
  });

  it("logs a failing command with its error, and settles the shared promise", async () => {
    const log = vi.fn();
    resetSplash({ isDesktop: () => true, invoke: () => Promise.reject(new Error("no splash window")), log });
    await dismissSplash();
    await splashDismissed();
    expect(log).toHaveBeenCalledWith("[splash] could not dismiss the splash window", new Error("no splash window"));
  });
});

describe("the boot veil", () => {
  it("is a busy polite status saying Loading Benthorix until it exits", () => {
    const { container } = render(<BootVeil exiting={false} onExited={() => {}} scene={false} />);
    const veil = container.querySelector(".boot-veil")!;
    expect(veil.getAttribute("role")).toBe("status");
    expect(veil.getAttribute("aria-live")).toBe("polite");
    expect(veil.getAttribute("aria-busy")).toBe("true");
    expect(veil.textContent).toBe("Loading Benthorix");
    expect(container.querySelector(".boot-veil__scene")).toBeNull();
  });

  it("reports its exit at the end of the opacity transition", () => {
    const onExited = vi.fn();
    const { container } = render(<BootVeil exiting onExited={onExited} scene />);
    const veil = container.querySelector(".boot-veil")!;
    expect(veil.getAttribute("aria-busy")).toBeNull();
    expect(container.querySelectorAll(".boot-veil__bubble")).toHaveLength(8);
    const transform = new Event("transitionend", { bubbles: true });
    Object.assign(transform, { propertyName: "transform" });
    act(() => veil.dispatchEvent(transform));
    expect(onExited).not.toHaveBeenCalled();
    const opacity = new Event("transitionend", { bubbles: true });
    Object.assign(opacity, { propertyName: "opacity" });
    act(() => veil.dispatchEvent(opacity));
    expect(onExited).toHaveBeenCalledOnce();
    act(() => vi.advanceTimersByTime(1000));
    expect(onExited).toHaveBeenCalledOnce();
  });

  it("counts the exit finished after 600 ms when no transition end arrives", () => {
    const onExited = vi.fn();
    render(<BootVeil exiting onExited={onExited} scene={false} />);
    act(() => vi.advanceTimersByTime(599));
    expect(onExited).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onExited).toHaveBeenCalledOnce();
  });
});
