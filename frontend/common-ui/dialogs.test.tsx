import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { calendarDays } from "./calendar";
import { ConfirmDeleteModal } from "./confirm-delete-modal";
import { DatePicker } from "./date-picker";
import { ErrorBoundary } from "./error-boundary";
import { focusTrapDepth } from "./focus-trap";
import { Icon } from "./icon";
import { ICON_NAMES } from "./icon-paths";
import { Modal } from "./modal";
import { lockScroll, scrollLockHolders, unlockScroll } from "./scroll-lock";

// A closed dialog hands focus back on the next frame: let the last test's frames pass first.
beforeEach(async () => {
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("scrollLock", () => {
  it("releases the body only on the last of two unlocks", () => {
    document.body.style.overflow = "auto";
    lockScroll();
    lockScroll();
    expect(document.body.style.overflow).toBe("hidden");
    unlockScroll();
    expect(document.body.style.overflow).toBe("hidden");
    unlockScroll();
    expect(document.body.style.overflow).toBe("auto");
    unlockScroll(); // one too many changes nothing
    expect(scrollLockHolders()).toBe(0);
    expect(document.body.style.overflow).toBe("auto");
  });
});

describe("DatePicker", () => {
  it("lays out 42 days from a Monday", () => {
    const days = calendarDays(2026, 2); // March 2026 starts on a Sunday
    expect(days).toHaveLength(42);
    expect(days[0].iso).toBe("2026-02-23");
    expect(new Date(days[0].year, days[0].month, days[0].day).getDay()).toBe(1);
    expect(days[6].iso).toBe("2026-03-01");
    expect(calendarDays(2027, 1)[0].iso).toBe("2027-02-01"); // a month starting on a Monday
  });

  it("offers today and later only, and 'Previous month' not at the current month", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 2, 5, 10, 0));
    const change = vi.fn();
    render(<DatePicker value={null} onChange={change} />);
    const trigger = screen.getByRole("button", { name: "Select date" });
    fireEvent.click(trigger);
    const calendar = await screen.findByRole("dialog");
    expect(within(calendar).getAllByRole("columnheader").map((h) => h.textContent)).toEqual(["Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"]);
    const cells = within(calendar).getAllByRole("gridcell");
    expect(cells).toHaveLength(42);
    expect(cells[0].getAttribute("aria-label")).toBe("23 February 2026");
    expect((screen.getByRole("gridcell", { name: "4 March 2026" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("gridcell", { name: "5 March 2026" }) as HTMLButtonElement).disabled).toBe(false);
    expect(screen.getByRole("gridcell", { name: "5 March 2026" }).className).toContain("dp-day--today");
    expect((screen.getByRole("button", { name: "Previous month" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Next month" }));
    expect((screen.getByRole("button", { name: "Previous month" }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(screen.getByRole("gridcell", { name: "9 April 2026" }));
    expect(change).toHaveBeenCalledWith("2026-04-09");
    expect((document.querySelector(".dp-native") as HTMLInputElement).min).toBe("2026-03-05");
  });

  it("shows the value as '5 March 2026' and closes on Escape with focus back on the trigger", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 2, 1, 10, 0));
    render(<DatePicker value="2026-03-05" onChange={() => {}} />);
    const trigger = screen.getByRole("button", { name: "5 March 2026" });
    fireEvent.click(trigger);
    await screen.findByRole("dialog");
    expect(document.activeElement?.getAttribute("aria-label")).toBe("5 March 2026");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(trigger);
  });
});

function Editor({ confirm = true }: { confirm?: boolean }) {
  const [open, setOpen] = useState(true);
  return (
    <main tabIndex={-1}>
      <button onClick={() => setOpen(true)}>Edit gas</button>
      <Modal
        open={open}
        onClose={() => setOpen(false)}
        title="Edit gas"
        subtitle="Bottom mix"
        discardConfirmation={confirm ? { message: "Your edits will be lost." } : null}
        footer={<button>Save</button>}
      >
        <input aria-label="Oxygen" />
      </Modal>
    </main>
  );
}

describe("Modal", () => {
  it("is a labelled, described modal dialog of size md that locks scrolling", () => {
    render(<Editor confirm={false} />);
    const dialog = screen.getByRole("dialog", { name: "Edit gas" });
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(document.getElementById(dialog.getAttribute("aria-describedby")!)?.textContent).toBe("Bottom mix");
    expect(dialog.className).toBe("modal modal-md");
    expect(document.body.style.overflow).toBe("hidden");
    expect(document.activeElement).toBe(screen.getByLabelText("Oxygen"));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.body.style.overflow).not.toBe("hidden");
  });

  it("asks 'Discard changes?' before closing, focuses 'Keep editing', and Escape then only hides the question", async () => {
    render(<Editor />);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    const question = screen.getByRole("group", { name: "Discard changes?" });
    expect(question.textContent).toContain("Your edits will be lost.");
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("button", { name: "Keep editing" })));
    expect(screen.queryByRole("button", { name: "Save" })).toBeNull();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("group", { name: "Discard changes?" })).toBeNull();
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Save" })).toBeTruthy();
    fireEvent.mouseDown(document.querySelector(".modal-backdrop")!);
    fireEvent.click(screen.getByRole("button", { name: "Discard" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("answers Escape in the top dialog only, and gives focus back when each closes", async () => {
    function Nested() {
      const [outer, setOuter] = useState(false);
      const [inner, setInner] = useState(false);
      return (
        <main tabIndex={-1}>
          <button onClick={() => setOuter(true)}>Open outer</button>
          <Modal open={outer} onClose={() => setOuter(false)} title="Outer">
            <button onClick={() => setInner(true)}>Open inner</button>
          </Modal>
          <Modal open={inner} onClose={() => setInner(false)} title="Inner">
            <p>Inner body</p>
          </Modal>
        </main>
      );
    }
    render(<Nested />);
    const openOuter = screen.getByRole("button", { name: "Open outer" });
    openOuter.focus();
    fireEvent.click(openOuter);
    const openInner = screen.getByRole("button", { name: "Open inner" });
    openInner.focus();
    fireEvent.click(openInner);
    expect(focusTrapDepth()).toBe(2);
    expect(screen.getByRole("dialog", { name: "Inner" }).contains(document.activeElement)).toBe(true);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Inner" })).toBeNull();
    expect(screen.getByRole("dialog", { name: "Outer" })).toBeTruthy();
    await waitFor(() => expect(document.activeElement).toBe(openInner));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    await waitFor(() => expect(document.activeElement).toBe(openOuter));
    expect(focusTrapDepth()).toBe(0);
  });

  it("cycles Tab within the dialog", () => {
    render(<Editor confirm={false} />);
    const close = screen.getByRole("button", { name: "Close" });
    const save = screen.getByRole("button", { name: "Save" });
    save.focus();
    fireEvent.keyDown(save, { key: "Tab" });
    expect(document.activeElement).toBe(close);
    fireEvent.keyDown(close, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(save);
  });
});

describe("ConfirmDeleteModal", () => {
  it("asks about the named item, disables every button while pending, and offers Retry after an error", () => {
    const confirm = vi.fn();
    const cancel = vi.fn();
    const retry = vi.fn();
    const { rerender } = render(<ConfirmDeleteModal open itemName="Wreck dive" onConfirm={confirm} onCancel={cancel} />);
    const dialog = screen.getByRole("dialog");
    expect(dialog.className).toContain("confirm-delete-modal");
    expect(dialog.className).toContain("modal-sm");
    expect(dialog.textContent).toContain("This action cannot be undone.");
    expect(dialog.textContent).toContain('Delete "Wreck dive"?');
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(confirm).toHaveBeenCalledTimes(1);

    rerender(<ConfirmDeleteModal open itemName="Wreck dive" onConfirm={confirm} onCancel={cancel} pending />);
    for (const button of screen.getAllByRole("button")) expect((button as HTMLButtonElement).disabled).toBe(true);
    fireEvent.mouseDown(document.querySelector(".modal-backdrop")!);
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(cancel).not.toHaveBeenCalled();

    rerender(<ConfirmDeleteModal open itemName="Wreck dive" onConfirm={confirm} onCancel={cancel} error="The service is unreachable." onRetry={retry} />);
    expect(screen.getByRole("alert").textContent).toBe("The service is unreachable.");
    expect(screen.queryByRole("button", { name: "Delete" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(retry).toHaveBeenCalledTimes(1);

    rerender(<ConfirmDeleteModal open onConfirm={confirm} onCancel={cancel} error="Gone." />);
    expect(screen.queryByRole("button", { name: "Retry" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Delete" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(cancel).toHaveBeenCalledTimes(1);
  });

  it.each([
    [{ message: "Remove the whole team plan?" }, "Remove the whole team plan?"],
    [{ confirmLabel: "Archive", itemName: "Cave" }, 'Archive "Cave"?'],
    [{}, "Delete this item?"],
  ])("writes the body of %j as %s", (props, body) => {
    render(<ConfirmDeleteModal open onConfirm={() => {}} onCancel={() => {}} {...props} />);
    expect(screen.getByRole("dialog").textContent).toContain(body);
  });

  it("shows an escalated body as a warning with its icon", () => {
    render(<ConfirmDeleteModal open onConfirm={() => {}} onCancel={() => {}} severity="escalated" itemName="All dives" />);
    const note = screen.getByRole("note");
    expect(note.querySelector('[data-icon="warning"]')).not.toBeNull();
    expect(note.textContent).toBe('Delete "All dives"?');
  });
});

describe("ErrorBoundary", () => {
  // React reports a caught render error to the window as well; the boundary's own log is what counts.
  const quiet = (event: ErrorEvent) => event.preventDefault();
  beforeEach(() => window.addEventListener("error", quiet));
  afterEach(() => window.removeEventListener("error", quiet));
  function Thrower({ fail }: { fail: boolean }) {
    if (fail) throw new Error("chart exploded");
    return <p>Chart</p>;
  }

  it("shows its panel for a throwing child, logs it, tries again and resets by key", () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const home = vi.fn();
    let fail = true;
    const Child = () => <Thrower fail={fail} />;
    const { rerender } = render(
      <ErrorBoundary onGoHome={home} resetKey="a">
        <Child />
      </ErrorBoundary>,
    );
    const panel = screen.getByRole("alert");
    expect(panel.textContent).toContain("Something went wrong");
    expect(panel.textContent).toContain("Something went wrong showing this page. Your plans are saved on this device.");
    expect(logged.mock.calls.some((call) => call[0] === "ErrorBoundary caught an error:")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Go to Home" }));
    expect(home).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByRole("alert")).toBeTruthy(); // still failing
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByText("Chart")).toBeTruthy();

    fail = true;
    rerender(
      <ErrorBoundary resetKey="b">
        <Child />
      </ErrorBoundary>,
    );
    expect(screen.getByRole("alert")).toBeTruthy();
    fail = false;
    rerender(
      <ErrorBoundary resetKey="c">
        <Child />
      </ErrorBoundary>,
    );
    expect(screen.getByText("Chart")).toBeTruthy();
  });

  it("offers Reload and Copy details on a screen", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const writeText = vi.fn().mockRejectedValue(new Error("denied"));
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    render(
      <ErrorBoundary variant="screen" title="Benthorix stopped" message="Reload to continue.">
        <Thrower fail />
      </ErrorBoundary>,
    );
    expect(screen.getByRole("alert").textContent).toContain("Benthorix stopped");
    expect(screen.getByRole("button", { name: "Reload" })).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copy details" })));
    expect(writeText.mock.calls[0][0]).toMatch(/^Error: chart exploded\n/);
  });
});

describe("Icon", () => {
  it("has the 74 names in order", () => {
    expect(ICON_NAMES).toEqual(
      "home plans dives review tools assistant course cylinder ceiling tissue computer depth oxygen helium bailout setpoint clock waves gauge rate branch shield pulse hourglass altitude blend chart bars warning critical info check check-circle close chevron-left chevron-right chevron-down chevron-up arrow-left arrow-right plus trash share edit search settings bell offline sync download expand more arrow-up arrow-down arrow-up-right minus undo save copy lock eye eye-off list tag calendar book layers card user logout send mic stop spinner".split(" "),
    );
  });

  it("is hidden without a title and an image with its title as label", () => {
    const { container, rerender } = render(<Icon name="oxygen" />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("aria-hidden")).toBe("true");
    expect(svg.getAttribute("data-icon")).toBe("oxygen");
    expect([svg.getAttribute("width"), svg.getAttribute("stroke-width"), svg.getAttribute("stroke-linecap"), svg.getAttribute("stroke")]).toEqual(["20", "1.5", "round", "currentColor"]);
    rerender(<Icon name="oxygen" title="Oxygen" size={32} />);
    expect(screen.getByRole("img", { name: "Oxygen" }).getAttribute("width")).toBe("32");
  });
});
