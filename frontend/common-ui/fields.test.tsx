import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { CodeInput } from "./code-input";
import { NumberField, type NumberFieldProps } from "./number-field";
import { numberTextMessage, readNumberText } from "./number-text";
import { TextField } from "./text-field";

afterEach(() => {
  vi.useRealTimers();
});

// A NumberField whose owner keeps the committed value, as a page does.
function Owned(props: Partial<NumberFieldProps> & { initial: number | null; onCommitSpy?: (n: number) => void }) {
  const { initial, onCommitSpy, ...rest } = props;
  const [value, setValue] = useState<number | null>(initial);
  return (
    <>
      <NumberField
        label="Stops"
        {...rest}
        value={value}
        onCommit={(n) => {
          onCommitSpy?.(n);
          setValue(n);
        }}
      />
      <output data-testid="value">{String(value)}</output>
    </>
  );
}

describe("NumberField", () => {
  const field = () => screen.getByLabelText("Stops") as HTMLInputElement;
  const alertText = () => screen.queryByRole("alert")?.textContent ?? null;
  const notice = () => document.querySelector(".field__notice")?.textContent ?? null;

  it("holds 12 outside 1–10 with its message, and commits 10 on leaving", () => {
    const commits = vi.fn();
    render(<Owned initial={5} min={1} max={10} integer onCommitSpy={commits} />);
    fireEvent.change(field(), { target: { value: "12" } });
    expect(field().value).toBe("12");
    expect(alertText()).toBe("Enter 1–10");
    expect(commits).not.toHaveBeenCalled();
    fireEvent.blur(field());
    expect(commits).toHaveBeenCalledWith(10);
    expect(field().value).toBe("10");
    expect(alertText()).toBeNull();
  });

  it("keeps 2.5 with 'Enter a whole number', before and after leaving", () => {
    const commits = vi.fn();
    render(<Owned initial={5} min={1} max={10} integer onCommitSpy={commits} />);
    fireEvent.change(field(), { target: { value: "2.5" } });
    expect(alertText()).toBe("Enter a whole number");
    fireEvent.blur(field());
    expect(field().value).toBe("2.5");
    expect(alertText()).toBe("Enter a whole number");
    expect(commits).not.toHaveBeenCalled();
  });

  it("commits a number in range as it is typed, without rewriting the text", () => {
    const commits = vi.fn();
    render(<Owned initial={5} min={0} max={100} onCommitSpy={commits} />);
    fireEvent.change(field(), { target: { value: "7." } });
    expect(commits).toHaveBeenLastCalledWith(7);
    expect(field().value).toBe("7.");
    fireEvent.change(field(), { target: { value: "7.5" } });
    expect(commits).toHaveBeenLastCalledWith(7.5);
    expect(screen.getByTestId("value").textContent).toBe("7.5");
  });

  it("shows the value again after a text that is not a number, or an emptied field, is left", () => {
    const commits = vi.fn();
    render(<Owned initial={5} min={1} max={10} onCommitSpy={commits} />);
    fireEvent.change(field(), { target: { value: "abc" } });
    expect(alertText()).toBe("Enter a number");
    fireEvent.blur(field());
    expect(field().value).toBe("5");
    fireEvent.change(field(), { target: { value: "" } });
    expect(alertText()).toBe("Enter a number");
    fireEvent.blur(field());
    expect(field().value).toBe("5");
    expect(commits).not.toHaveBeenCalled();
  });

  it("commits the idle default 1000 ms after the field is emptied, unless typing goes on", () => {
    vi.useFakeTimers();
    const commits = vi.fn();
    render(<Owned initial={5} min={1} max={10} integer idleDefault={3} onCommitSpy={commits} />);
    fireEvent.change(field(), { target: { value: "" } });
    act(() => vi.advanceTimersByTime(900));
    expect(commits).not.toHaveBeenCalled();
    fireEvent.change(field(), { target: { value: "1" } });
    fireEvent.change(field(), { target: { value: "" } });
    act(() => vi.advanceTimersByTime(900));
    expect(commits).toHaveBeenCalledTimes(1); // only the "1"
    act(() => vi.advanceTimersByTime(100));
    expect(commits).toHaveBeenLastCalledWith(3);
    expect(field().value).toBe("3");
  });

  it("clears an emptied field when it may, and takes an outside value", () => {
    const clear = vi.fn();
    const { rerender } = render(<NumberField label="Stops" value={4} onCommit={() => {}} onClear={clear} />);
    fireEvent.change(field(), { target: { value: "" } });
    expect(clear).toHaveBeenCalledTimes(1);
    expect(alertText()).toBeNull();
    rerender(<NumberField label="Stops" value={8} onCommit={() => {}} onClear={clear} />);
    expect(field().value).toBe("8");
  });

  it("puts the value from before the edit back for a text that is not a number, never its leading digits", () => {
    const commits = vi.fn();
    render(<Owned initial={45} min={1} unit="m" onCommitSpy={commits} />);
    fireEvent.focus(field());
    for (const text of ["4", "4a", "4a5"]) fireEvent.change(field(), { target: { value: text } });
    expect(commits.mock.calls).toEqual([[4], [45]]);
    expect(screen.getByTestId("value").textContent).toBe("45");
    fireEvent.blur(field());
    expect(field().value).toBe("45");
    expect(notice()).toBe("“4a5” is not a number. Kept 45 m.");
    fireEvent.change(field(), { target: { value: "46" } });
    expect(notice()).toBeNull();
  });

  it.each([
    [{ min: 1, unit: "m", rangeMessage: "Depth must be at least 1 m" }, "-10", "1", "Depth must be at least 1 m. Using 1 m."],
    [{ min: 0, integer: true, unit: "min", rangeMessage: "Bottom time cannot be negative" }, "-5", "0", "Bottom time cannot be negative. Using 0 min."],
    [{ min: 0, max: 100 }, "150", "100", "Enter 0–100. Using 100."],
  ])("says what leaving clamped %o to", (rules, typed, used, said) => {
    render(<Owned initial={20} {...rules} />);
    fireEvent.change(field(), { target: { value: typed } });
    expect(screen.getByTestId("value").textContent).toBe("20");
    fireEvent.blur(field());
    expect(field().value).toBe(used);
    expect(screen.getByTestId("value").textContent).toBe(used);
    expect(notice()).toBe(said);
  });

  it("keeps a refused text with its message when told to hold it, and reports whether it is acceptable", () => {
    const validity = vi.fn();
    const { unmount } = render(<Owned initial={18} min={0} max={100} integer holdInvalid onValidityChange={validity} />);
    expect(validity.mock.calls).toEqual([[true]]);
    fireEvent.focus(field());
    fireEvent.change(field(), { target: { value: "2x1" } });
    fireEvent.blur(field());
    expect(field().value).toBe("2x1");
    expect(alertText()).toBe("Enter a number");
    expect(screen.getByTestId("value").textContent).toBe("18");
    fireEvent.change(field(), { target: { value: "150" } });
    fireEvent.blur(field());
    expect(field().value).toBe("150");
    expect(screen.getByTestId("value").textContent).toBe("18");
    fireEvent.change(field(), { target: { value: "21" } });
    expect(validity.mock.calls).toEqual([[true], [false], [true]]);
    unmount();
    expect(validity).toHaveBeenLastCalledWith(true);
  });

  it("shows an outside error first, and the caller's messages in place of its own", () => {
    const { rerender } = render(
      <NumberField label="Stops" value={4} onCommit={() => {}} min={1} max={9} requiredMessage="Stops needed" rangeMessage="1 to 9 stops" />,
    );
    fireEvent.change(field(), { target: { value: "" } });
    expect(alertText()).toBe("Stops needed");
    fireEvent.change(field(), { target: { value: "20" } });
    expect(alertText()).toBe("1 to 9 stops");
    rerender(<NumberField label="Stops" value={4} onCommit={() => {}} min={1} max={9} error="Server says no" />);
    expect(alertText()).toBe("Server says no");
  });

  it.each([
    [{ min: 1, max: 10 }, "50", "Enter 1–10"],
    [{ min: 1 }, "-50", "Must be at least 1"],
    [{ max: 10 }, "50", "Must be at most 10"],
    [{}, "1e999", "Enter a number"],
    [{ integer: true }, "3.0", null],
  ])("reads %j with %s as %s", (rules, text, message) => {
    expect(numberTextMessage(readNumberText(text, rules), rules)).toBe(message);
  });
});

describe("TextField", () => {
  it("joins the caller's, the unit's and the error's ids and keeps the unit out of the reading", () => {
    render(<TextField id="depth" label="Depth" unit="m" error="Too deep" aria-describedby="help" defaultValue="" />);
    const input = screen.getByLabelText("Depth");
    expect(input.getAttribute("aria-describedby")).toBe("help depth-unit depth-error");
    expect(document.getElementById("depth-unit")?.getAttribute("aria-hidden")).toBe("true");
    expect(screen.getByRole("alert").textContent).toBe("Too deep");
    expect(input.className).toContain("input--error");
  });
});

describe("CodeInput", () => {
  const cells = () => screen.getAllByRole("textbox") as HTMLInputElement[];

  it("fills all six cells from a pasted '12-34 56' and completes once", () => {
    const complete = vi.fn();
    render(<CodeInput onComplete={complete} />);
    expect(screen.getByRole("group", { name: "Verification code" })).toBeTruthy();
    expect(cells().map((cell) => cell.getAttribute("aria-label"))).toEqual(["Digit 1", "Digit 2", "Digit 3", "Digit 4", "Digit 5", "Digit 6"]);
    expect(cells()[0].getAttribute("autocomplete")).toBe("one-time-code");
    fireEvent.paste(cells()[0], { clipboardData: { getData: () => "12-34 56" } });
    expect(cells().map((cell) => cell.value)).toEqual(["1", "2", "3", "4", "5", "6"]);
    expect(complete).toHaveBeenCalledTimes(1);
    expect(complete).toHaveBeenCalledWith("123456");
    expect(document.activeElement).toBe(cells()[5]);
    // The same six digits again do not complete again.
    fireEvent.paste(cells()[0], { clipboardData: { getData: () => "123456" } });
    expect(complete).toHaveBeenCalledTimes(1);
  });

  it("types digits forward, ignores other keys, and Backspace on an empty cell clears the previous one", () => {
    render(<CodeInput onComplete={() => {}} />);
    fireEvent.change(cells()[0], { target: { value: "4" } });
    expect(document.activeElement).toBe(cells()[1]);
    fireEvent.change(cells()[1], { target: { value: "x" } });
    expect(cells()[1].value).toBe("");
    fireEvent.change(cells()[1], { target: { value: "2" } });
    expect(document.activeElement).toBe(cells()[2]);
    fireEvent.keyDown(cells()[2], { key: "Backspace" });
    expect(cells().map((cell) => cell.value)).toEqual(["4", "", "", "", "", ""]);
    expect(document.activeElement).toBe(cells()[1]);
    fireEvent.keyDown(cells()[1], { key: "ArrowLeft" });
    expect(document.activeElement).toBe(cells()[0]);
    fireEvent.keyDown(cells()[0], { key: "Backspace" });
    expect(cells()[0].value).toBe("");
  });

  it("completes again after a digit changes, and focuses the first cell when it turns invalid", () => {
    const complete = vi.fn();
    const { rerender } = render(<CodeInput onComplete={complete} />);
    fireEvent.paste(cells()[0], { clipboardData: { getData: () => "111111" } });
    fireEvent.keyDown(cells()[5], { key: "Backspace" });
    fireEvent.change(cells()[5], { target: { value: "2" } });
    expect(complete.mock.calls).toEqual([["111111"], ["111112"]]);
    rerender(<CodeInput onComplete={complete} invalid />);
    expect(document.activeElement).toBe(cells()[0]);
  });
});
