// Whether a horizontally scrolling strip can scroll further either way, for the fades at its edges.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";

export const SCROLL_TOLERANCE_PX = 1;

export interface ScrollFades {
  left: boolean;
  right: boolean;
}

/** The fades of an element's scroll position, with 1 px of tolerance for fractional layouts. */
export function scrollFadesOf(element: { scrollLeft: number; clientWidth: number; scrollWidth: number }): ScrollFades {
  return {
    left: element.scrollLeft > SCROLL_TOLERANCE_PX,
    right: element.scrollLeft + element.clientWidth < element.scrollWidth - SCROLL_TOLERANCE_PX,
  };
}

/** Tracks the fades of the referenced strip on scroll and resize, at most once per animation frame. */
export function useScrollFades(ref: RefObject<HTMLElement | null>): ScrollFades & { update: () => void } {
  const [fades, setFades] = useState<ScrollFades>({ left: false, right: false });
  const frame = useRef(0);

  const update = useCallback(() => {
    if (frame.current) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = 0;
      const element = ref.current;
      if (!element) return;
      const next = scrollFadesOf(element);
      setFades((was) => (was.left === next.left && was.right === next.right ? was : next));
    });
  }, [ref]);

  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    update();
    element.addEventListener("scroll", update, { passive: true });
    window.addEventListener("resize", update);
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(update) : null;
    observer?.observe(element);
    return () => {
      element.removeEventListener("scroll", update);
      window.removeEventListener("resize", update);
      observer?.disconnect();
      if (frame.current) cancelAnimationFrame(frame.current);
      frame.current = 0;
    };
  }, [ref, update]);

  return { ...fades, update };
}
