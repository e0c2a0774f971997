import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { installTokens } from "../test/theme-fixture";
import { CHART_TOKEN_NAMES, chartTokens } from "./chart-tokens";
import { adaptGasColour, parseHexColour, relativeLuminance } from "./gas-colour";
import { applyTheme } from "./theme";

let removeTokens: () => void;
beforeAll(() => {
  removeTokens = installTokens();
});
afterAll(() => removeTokens());

describe("chart tokens", () => {
  it("names 56 distinct tokens, each present in both themes", () => {
    expect(CHART_TOKEN_NAMES).toHaveLength(56);
    expect(new Set(CHART_TOKEN_NAMES).size).toBe(56);
    for (const theme of ["dark", "light"] as const) {
      applyTheme(theme);
      const tokens = chartTokens();
      for (const name of CHART_TOKEN_NAMES) expect(tokens[name], `${name} in ${theme}`).not.toBe("");
    }
  });

  it("is cached until the theme changes", () => {
    applyTheme("dark");
    const dark = chartTokens();
    expect(chartTokens()).toBe(dark);
    expect(dark["tissue-seq-1"]).toBe("rgb(42, 120, 214)");
    applyTheme("light");
    const light = chartTokens();
    expect(light).not.toBe(dark);
    expect(light["gas-blue"]).toBe("#226f9b");
  });
});

describe("adaptGasColour", () => {
  const darkGreen = "#64c88c";
  const lightGreen = "#1f7a52";

  it.each([
    { theme: "dark", colour: "#64C88C", expected: darkGreen },
    { theme: "light", colour: "#64C88C", expected: lightGreen },
    { theme: "light", colour: "#4A9ECA", expected: "#226f9b" },
    { theme: "light", colour: "#e07878", expected: "#b03b3b" },
    { theme: "dark", colour: "#ffffff", expected: "#ffffff" },
    { theme: "dark", colour: "#FfF", expected: "#FfF" },
    { theme: "light", colour: "#123456", expected: "#123456" },
    { theme: "light", colour: "rgb(255, 255, 255)", expected: "rgb(255, 255, 255)" },
    { theme: "light", colour: "#ffff", expected: "#ffff" },
    { theme: "light", colour: "teal", expected: "teal" },
  ] as const)("$colour in the $theme theme is $expected", ({ theme, colour, expected }) => {
    applyTheme(theme);
    expect(adaptGasColour(colour)).toBe(expected);
  });

  it.each(["#ffffff", "#fff", "#ffe066", "#9fe8ff"])("darkens %s in the light theme to luminance 0.16", (colour) => {
    applyTheme("light");
    const adapted = adaptGasColour(colour);
    const rgb = parseHexColour(adapted);
    expect(rgb).not.toBeNull();
    expect(relativeLuminance(rgb!)).toBeCloseTo(0.16, 2);
    if (colour.startsWith("#fff")) expect(rgb![0]).toBe(rgb![1]); // white stays grey
  });
});
