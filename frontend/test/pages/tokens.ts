// A test page: every colour token as a named swatch, the type scale and the four Arimo weights with
// their italics, in whichever theme the browser suite sets through `window.benthorixTest`.
import "../../common-ui/tokens.css";
import "./tokens-sheet.css";

import { chartTokens } from "../../common-ui/chart-tokens";
import { THEME_CHANGE_EVENT, themeStore, type ThemePreference } from "../../common-ui/theme";

interface TokensTestApi {
  setPreference: (preference: ThemePreference) => void;
  chartTokens: () => Record<string, string>;
  chartTokensSame: () => boolean;
}

// The token names as the dark rule of the sheet declares them, in its order.
function declaredTokens(): string[] {
  for (const sheet of Array.from(document.styleSheets)) {
    for (const rule of Array.from(sheet.cssRules)) {
      if (rule instanceof CSSStyleRule && rule.selectorText.includes('[data-theme="dark"]')) {
        return Array.from(rule.style).filter((name) => name.startsWith("--"));
      }
    }
  }
  return [];
}

function element(tag: string, className: string, text?: string): HTMLElement {
  const node = document.createElement(tag);
  node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function render(): void {
  const sheet = document.getElementById("sheet")!;
  const root = getComputedStyle(document.documentElement);
  const colours = element("section", "swatches");
  for (const name of declaredTokens()) {
    const value = root.getPropertyValue(name).trim();
    if (!CSS.supports("color", value)) continue;
    const swatch = element("div", "swatch");
    const chip = element("div", "swatch__chip");
    chip.style.background = `var(${name})`;
    swatch.append(chip, element("div", "swatch__name", name.slice(2)), element("div", "swatch__value", value));
    colours.append(swatch);
  }

  const scale = element("section", "type-scale");
  for (const size of ["2xs", "xs", "sm", "md", "lg", "xl", "2xl", "3xl", "readout"]) {
    const line = element("div", "type-scale__line", `text-${size}: Decompression 21/35 at 60 m`);
    line.style.fontSize = `var(--text-${size})`;
    scale.append(line);
  }

  const weights = element("section", "weights");
  for (const weight of [400, 500, 600, 700]) {
    for (const style of ["normal", "italic"]) {
      const line = element("div", "weights__line", `Arimo ${weight} ${style}: The quick diver ascends slowly 0123456789`);
      line.style.fontWeight = String(weight);
      line.style.fontStyle = style;
      weights.append(line);
    }
  }
  sheet.replaceChildren(element("h1", "sheet__title", "Design tokens"), colours, scale, weights);
}

let previous = chartTokens();
const api: TokensTestApi = {
  setPreference: (preference) => themeStore().getState().setPreference(preference),
  chartTokens: () => ({ ...chartTokens() }),
  chartTokensSame: () => {
    const now = chartTokens();
    const same = now === previous;
    previous = now;
    return same;
  },
};
(window as unknown as { benthorixTest: TokensTestApi }).benthorixTest = api;
render();
window.addEventListener(THEME_CHANGE_EVENT, render);
void document.fonts.ready.then(() => {
  document.documentElement.dataset.ready = "true";
});
