// A matchMedia for jsdom that answers width conditions for a chosen window width; colour-scheme and
// motion queries answer as a plain dark desktop would, unless told otherwise.
export interface MediaOptions {
  reducedMotion?: boolean;
}

function matches(condition: string, width: number, options: MediaOptions): boolean {
  return condition.split(/\s+and\s+/).every((part) => {
    const found = /\(\s*(max-width|min-width|prefers-reduced-motion|prefers-color-scheme)\s*:\s*([^)]+)\)/.exec(part);
    if (!found) return false;
    const [, feature, value] = found;
    if (feature === "max-width") return width <= parseFloat(value!);
    if (feature === "min-width") return width >= parseFloat(value!);
    if (feature === "prefers-reduced-motion") return value!.trim() === "reduce" && options.reducedMotion === true;
    return value!.trim() === "dark";
  });
}

/** Makes the page `width` px wide for media queries and innerWidth. */
export function setScreenWidth(width: number, options: MediaOptions = {}): void {
  Object.defineProperty(window, "innerWidth", { configurable: true, value: width });
  window.matchMedia = ((condition: string) => ({
    matches: matches(condition, width, options),
    media: condition,
    onchange: null,
    addEventListener: () => {},
    removeEventListener: () => {},
    addListener: () => {},
    removeListener: () => {},
    dispatchEvent: () => false,
  })) as unknown as typeof window.matchMedia;
}
