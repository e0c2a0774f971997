// The section side panel: a column that slides open on a desktop, an overlay drawer (a modal
// dialog over a backdrop) on a tablet. Closed, it is inert and hidden from assistive technology.
import { useEffect, useRef, type ReactNode } from "react";

import { cx } from "../common-ui/class-names";
import { focusTrapDepth, useFocusTrap } from "../common-ui/focus-trap";

export interface SidePanelProps {
  open: boolean;
  overlay: boolean;
  onClose: () => void;
  /** The panel's title; also its label. */
  title?: string;
  /** The title's action (a "New" button). */
  action?: ReactNode;
  children?: ReactNode;
}

export function SidePanel({ open, overlay, onClose, title, action, children }: SidePanelProps) {
  const panel = useRef<HTMLElement>(null);
  const latestClose = useRef(onClose);
  latestClose.current = onClose;

  useFocusTrap(panel, open && overlay, { onEscape: () => latestClose.current() });

  // As a column: Escape closes it unless a dialog is open, and focus goes back where it was.
  useEffect(() => {
    if (!open || overlay) return;
    const before = document.activeElement as HTMLElement | null;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && focusTrapDepth() === 0 && !event.defaultPrevented) latestClose.current();
    };
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("keydown", onKey);
      const now = document.activeElement;
      const focusWasInPanel = !now || now === document.body || panel.current?.contains(now);
      if (focusWasInPanel && before && before !== document.body && before.isConnected) before.focus({ preventScroll: true });
    };
  }, [open, overlay]);

  const label = title || "Section panel";
  const closedProps = open ? {} : { inert: "", "aria-hidden": true };
  return (
    <>
      {overlay && open ? <div className="side-panel__backdrop" onClick={() => onClose()} aria-hidden="true" /> : null}
      <aside
        ref={panel}
        className={cx("side-panel", overlay ? "side-panel--overlay" : "side-panel--column", open && "side-panel--open")}
        aria-label={label}
        role={overlay && open ? "dialog" : undefined}
        aria-modal={overlay && open ? true : undefined}
        {...closedProps}
      >
        {title ? (
          <div className="side-panel__header">
            <h2 className="side-panel__title">{title}</h2>
            {action}
          </div>
        ) : null}
        <div className="side-panel__content">{children}</div>
      </aside>
    </>
  );
}
