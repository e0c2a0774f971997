import { useEffect, useRef, type HTMLAttributes, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";

import { cx } from "./class-names";
import { rovingIndex } from "./roving-keys";
import { useScrollFades } from "./scroll-fades";

export const TAB_DRAG_THRESHOLD_PX = 5;

export interface TabItem {
  id: string;
  label: ReactNode;
  disabled?: boolean;
}

export interface TabsProps {
  tabs: readonly TabItem[];
  active: string;
  onChange: (id: string) => void;
  /** The ids are base + "-tab-" + id and base + "-panel-" + id. */
  idBase: string;
  label?: string;
  className?: string;
}

export const tabId = (base: string, id: string) => `${base}-tab-${id}`;
export const tabPanelId = (base: string, id: string) => `${base}-panel-${id}`;

function prefersReducedMotion(): boolean {
  try {
    return typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
  } catch {
    return false;
  }
}

export function Tabs({ tabs, active, onChange, idBase, label, className }: TabsProps) {
  const strip = useRef<HTMLDivElement>(null);
  const refs = useRef(new Map<string, HTMLButtonElement>());
  const fades = useScrollFades(strip);
  const drag = useRef<{ x: number; scrollLeft: number; moved: boolean } | null>(null);
  const swallowClick = useRef(false);
  const enabled = tabs.filter((tab) => !tab.disabled);

  useEffect(() => {
    const element = refs.current.get(active);
    if (element && typeof element.scrollIntoView === "function") {
      element.scrollIntoView({ behavior: prefersReducedMotion() ? "auto" : "smooth", block: "nearest", inline: "nearest" });
    }
    fades.update();
  }, [active]);

  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>, id: string) => {
    const index = enabled.findIndex((tab) => tab.id === id);
    const next = rovingIndex(event.key, index, enabled.length, "horizontal");
    if (next === null) return;
    event.preventDefault();
    const target = enabled[next];
    refs.current.get(target.id)?.focus();
    onChange(target.id);
  };

  // A mouse drag scrolls the strip; the click that ends a real drag chooses nothing.
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.pointerType !== "mouse" || event.button !== 0 || !strip.current) return;
    drag.current = { x: event.clientX, scrollLeft: strip.current.scrollLeft, moved: false };
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const state = drag.current;
    if (!state || !strip.current) return;
    const dx = event.clientX - state.x;
    if (!state.moved && Math.abs(dx) <= TAB_DRAG_THRESHOLD_PX) return;
    state.moved = true;
    strip.current.scrollLeft = state.scrollLeft - dx;
  };
  const onPointerUp = () => {
    if (drag.current?.moved) swallowClick.current = true;
    drag.current = null;
  };
  const onClickCapture = (event: { preventDefault: () => void; stopPropagation: () => void }) => {
    if (!swallowClick.current) return;
    swallowClick.current = false;
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <div className={cx("tabs-container", fades.left && "tabs-container--fade-left", fades.right && "tabs-container--fade-right", className)}>
      <div
        ref={strip}
        role="tablist"
        aria-label={label}
        className="tabs"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
        onClickCapture={onClickCapture}
      >
        {tabs.map((tab) => {
          const selected = tab.id === active;
          return (
            <button
              key={tab.id}
              ref={(element) => {
                if (element) refs.current.set(tab.id, element);
                else refs.current.delete(tab.id);
              }}
              type="button"
              role="tab"
              id={tabId(idBase, tab.id)}
              aria-controls={tabPanelId(idBase, tab.id)}
              aria-selected={selected}
              tabIndex={selected ? 0 : -1}
              disabled={tab.disabled}
              className={cx("tab", selected && "tab-active")}
              onClick={() => onChange(tab.id)}
              onKeyDown={(event) => onKeyDown(event, tab.id)}
            >
              {tab.label}
            </button>
          );
        })}
      </div>
    </div>
  );
}

export interface TabPanelProps extends HTMLAttributes<HTMLDivElement> {
  idBase: string;
  tabIdValue: string;
  children?: ReactNode;
}

/** The panel of one tab, labelled by it. */
export function TabPanel({ idBase, tabIdValue, className, children, ...rest }: TabPanelProps) {
  return (
    <div role="tabpanel" id={tabPanelId(idBase, tabIdValue)} aria-labelledby={tabId(idBase, tabIdValue)} className={cx("tab-panel", className)} tabIndex={0} {...rest}>
      {children}
    </div>
  );
}
