// Focus handling of dialogs, menus, drawers and full-window views. Open dialogs form a stack and
// only the top one answers keys, so Escape in a nested dialog never closes the one under it.
import { useEffect, useRef, type RefObject } from "react";

export interface FocusTrapOptions {
  /** Where focus goes first, before the usual order; a function is asked when the trap opens. */
  initialFocus?: HTMLElement | null | (() => HTMLElement | null | undefined);
  /** Escape while this dialog is on top. */
  onEscape?: () => void;
  /** False for menus, which close on Tab themselves instead of cycling. */
  cycleTab?: boolean;
}

interface Trap {
  container: HTMLElement;
  options: FocusTrapOptions;
}

const stack: Trap[] = [];

const FOCUSABLE = [
  "a[href]",
  "area[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type='hidden'])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "iframe",
  "[contenteditable='true']",
  "[tabindex]",
].join(",");

function isVisible(element: HTMLElement): boolean {
  if (element.closest("[hidden], [inert]")) return false;
  for (let node: HTMLElement | null = element; node; node = node.parentElement) {
    const style = getComputedStyle(node);
    if (style.display === "none") return false;
    if (node === element && style.visibility === "hidden") return false;
  }
  return true;
}

/** The elements Tab reaches inside a container, in document order. */
export function focusableElements(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => element.tabIndex >= 0 && !element.hasAttribute("disabled") && isVisible(element),
  );
}

function isCoarsePointer(): boolean {
  try {
    return typeof window.matchMedia === "function" && window.matchMedia("(pointer: coarse)").matches;
  } catch {
    return false;
  }
}

function initialTarget(container: HTMLElement, options: FocusTrapOptions): HTMLElement {
  const given = typeof options.initialFocus === "function" ? options.initialFocus() : options.initialFocus;
  if (given && container.contains(given)) return given;
  const marked = container.querySelector<HTMLElement>("[autofocus], [data-autofocus]");
  if (marked && isVisible(marked)) return marked;
  // A touch screen would pop its keyboard up for a field nobody asked to type in.
  if (!isCoarsePointer()) {
    const field = Array.from(
      container.querySelectorAll<HTMLElement>("input:not([disabled]):not([type='hidden']), select:not([disabled]), textarea:not([disabled])"),
    ).find(isVisible);
    if (field) return field;
  }
  if (!container.hasAttribute("tabindex")) container.setAttribute("tabindex", "-1");
  return container;
}

function onKeyDown(event: KeyboardEvent): void {
  const top = stack[stack.length - 1];
  if (!top) return;
  if (event.key === "Escape") {
    if (!top.options.onEscape) return;
    event.preventDefault();
    event.stopPropagation();
    top.options.onEscape();
    return;
  }
  if (event.key !== "Tab" || top.options.cycleTab === false) return;
  const active = document.activeElement as HTMLElement | null;
  const inDialog = !!active && top.container.contains(active);
  const pageRoot = document.getElementById("root");
  const inPage = !!active && !!pageRoot && pageRoot.contains(active);
  // Focus in a portal of its own (a menu opened from the dialog) is that portal's business.
  if (!inDialog && !inPage && active && active !== document.body) return;
  const focusable = focusableElements(top.container);
  if (focusable.length === 0) {
    event.preventDefault();
    top.container.focus({ preventScroll: true });
    return;
  }
  const first = focusable[0];
  const last = focusable[focusable.length - 1];
  const index = inDialog ? focusable.indexOf(active!) : -1;
  let next: HTMLElement | null = null;
  if (event.shiftKey) {
    if (index <= 0) next = last;
  } else if (index === -1 || index === focusable.length - 1) {
    next = first;
  }
  if (next) {
    event.preventDefault();
    next.focus({ preventScroll: true });
  }
}

/** Traps focus in `container` until the returned release runs. */
export function activateFocusTrap(container: HTMLElement, options: FocusTrapOptions = {}): () => void {
  const previous = document.activeElement as HTMLElement | null;
  const trap: Trap = { container, options };
  if (stack.length === 0) document.addEventListener("keydown", onKeyDown, true);
  stack.push(trap);
  if (!container.contains(document.activeElement)) initialTarget(container, options).focus({ preventScroll: true });

  let released = false;
  return () => {
    if (released) return;
    released = true;
    const index = stack.indexOf(trap);
    if (index >= 0) stack.splice(index, 1);
    if (stack.length === 0) document.removeEventListener("keydown", onKeyDown, true);
    requestAnimationFrame(() => {
      const now = document.activeElement;
      const untaken = !now || now === document.body || !now.isConnected || container.contains(now);
      if (!untaken) return;
      if (previous && previous !== document.body && previous.isConnected) previous.focus({ preventScroll: true });
      else document.querySelector<HTMLElement>("main")?.focus({ preventScroll: true });
    });
  };
}

/** The number of open traps, for tests. */
export function focusTrapDepth(): number {
  return stack.length;
}

/** Traps focus in the referenced element while `active` holds. */
export function useFocusTrap(ref: RefObject<HTMLElement | null>, active: boolean, options: FocusTrapOptions = {}): void {
  const latest = useRef(options);
  latest.current = options;
  useEffect(() => {
    const container = ref.current;
    if (!active || !container) return;
    return activateFocusTrap(container, {
      initialFocus: latest.current.initialFocus,
      cycleTab: latest.current.cycleTab,
      onEscape: () => latest.current.onEscape?.(),
    });
  }, [active, ref]);
}

export const focusTrap = { activate: activateFocusTrap, depth: focusTrapDepth, focusableElements };
