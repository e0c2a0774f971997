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

  it("runs its exit transition for the shell's 380 ms: the stage fades and grows, the rail fades within 160 ms", () => {
    expect(page).toMatch(/\.stage \{[^}]*transition: opacity 380ms ease-out, transform 380ms ease-out;/);
    expect(page).toMatch(/body\.is-exiting \.stage \{ opacity: 0; transform: scale\(1\.045\); \}/);
    expect(page).toMatch(/\.rail \{[^}]*transition: opacity 160ms/);
    expect(page).toMatch(/body\.is-exiting \.rail \{ opacity: 0; \}/);
  });

  it("loads nothing: no module, no file, no font, no address", () => {
    expect(page).not.toMatch(/\s(src|href)=/);
    expect(page).not.toMatch(/<link|@import|@font-face|type="module"/);
    // Only references inside the page itself (an SVG gradient).
    expect(page).not.toMatch(/url\((?!#)/);
  });

  it("draws the tagline and the eight bubbles of its table", () => {
    expect(page).toContain(">Plan Smarter, Dive Safer<");
    const bubbles = [...page.matchAll(/class="bubble" style="left: (\d+)%; width: (\d+)px; height: \d+px; animation-duration: ([\d.]+)s; animation-delay: ([\d.]+)s"/g)];
    expect(bubbles.map((found) => found.slice(1).map(Number))).toEqual([
      [13, 5, 8.5, 0.4],
      [21, 3, 6.8, 2.1],
      [31, 7, 10.4, 1.2],
      [44, 4, 7.6, 3.4],
      [58, 3, 9.2, 0.9],
      [69, 6, 11, 2.7],
      [79, 4, 7.1, 4.3],
      [89, 5, 9.8, 1.7],
    ]);
  });
});
