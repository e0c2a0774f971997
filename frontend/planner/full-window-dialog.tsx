// The planner's full-window views (the schedule and the profile): a title bar with "Back", closing
// on Escape, and the window event that lets the desktop shell hide its status bar meanwhile.
import { useEffect, useId, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";

import { Button, useFocusTrap } from "../common-ui";

export const FULLSCREEN_EVENT = "benthorix:fullscreen";

function announce(open: boolean): void {
  window.dispatchEvent(new CustomEvent(FULLSCREEN_EVENT, { detail: { open } }));
}

export interface FullWindowDialogProps {
  open: boolean;
  title: string;
  onClose(): void;
  children?: ReactNode;
}

export function FullWindowDialog(props: FullWindowDialogProps) {
  if (!props.open) return null;
  return <OpenFullWindowDialog {...props} />;
}

function OpenFullWindowDialog({ title, onClose, children }: FullWindowDialogProps) {
  const id = useId();
  const dialog = useRef<HTMLDivElement>(null);
  useEffect(() => {
    announce(true);
    return () => announce(false);
  }, []);
  useFocusTrap(dialog, true, { onEscape: onClose });
  return createPortal(
    <div ref={dialog} className="full-window" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`} tabIndex={-1}>
      <div className="full-window__bar">
        <Button variant="ghost" small icon="arrow-left" onClick={onClose}>
          Back
        </Button>
        <h2 id={`${id}-title`} className="full-window__title">
          {title}
        </h2>
      </div>
      <div className="full-window__body">{children}</div>
    </div>,
    document.body,
  );
}
