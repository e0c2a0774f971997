import { describe, expect, it } from "vitest";

import page from "../splashscreen.html?raw";

// What the desktop shell evaluates in the splash page before it waits 380 ms and closes it.
const SHELL_EXIT_SCRIPT = "window.__benthorixExit && window.__benthorixExit()";

function runInPage(script: string, win: Record<string, unknown>, classes: string[]): void {
  const document = { body: { classList: { add: (name: string) => classes.push(name) } } };
  new Function("window", "document", script)(win, document);
}

describe("the splash page", () => {
  const inline = /<script>([\s\S]*?)<\/script>/.exec(page)?.[1] ?? "";

  it("fades out when the shell's exit script runs", () => {
    const win: Record<string, unknown> = {};
    const classes: string[] = [];
    runInPage(inline, win, classes);
    expect(typeof win.__benthorixExit).toBe("function");
    expect(classes).toEqual([]);
    runInPage(SHELL_EXIT_SCRIPT, win, classes);
    expect(classes).toEqual(["is-exiting"]);
  });

  it("leaves a page without the function alone", () => {
    expect(() => runInPage(SHELL_EXIT_SCRIPT, {}, [])).not.toThrow();
  });

  it("runs its exit transition for the shell's 380 ms", () => {
    expect(page).toMatch(/body \{[^}]*transition: opacity 380ms/);
    expect(page).toMatch(/body\.is-exiting \{ opacity: 0; \}/);
  });

  it("loads nothing from outside", () => {
    expect(page).not.toMatch(/(src|href)="(https?:)?\/\//);
    expect(page).not.toMatch(/url\(/);
  });
});
