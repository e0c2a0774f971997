import { useEffect, useId, useRef, useState, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";

import { Button } from "./button";
import { cx } from "./class-names";
import { useFocusTrap } from "./focus-trap";
import { Icon } from "./icon";
import { lockScroll, unlockScroll } from "./scroll-lock";

export type ModalSize = "sm" | "md" | "lg" | "xl";

export interface DiscardConfirmation {
  message: ReactNode;
  discardLabel?: string;
  keepLabel?: string;
}

export interface ModalProps {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
  /** The accessible name when there is no title. */
  label?: string;
  subtitle?: ReactNode;
  size?: ModalSize;
  dismissible?: boolean;
  closeOnBackdrop?: boolean;
  /** Given, a close request first asks whether to discard changes. */
  discardConfirmation?: DiscardConfirmation | null;
  footer?: ReactNode;
  initialFocus?: RefObject<HTMLElement | null>;
  className?: string;
  children?: ReactNode;
}

export function Modal(props: ModalProps) {
  if (!props.open) return null;
  return <OpenModal {...props} />;
}

function OpenModal({
  onClose,
  title,
  label,
  subtitle,
  size = "md",
  dismissible = true,
  closeOnBackdrop = true,
  discardConfirmation,
  footer,
  initialFocus,
  className,
  children,
}: ModalProps) {
  const id = useId();
  const titleId = `${id}-title`;
  const subtitleId = `${id}-subtitle`;
  const dialog = useRef<HTMLDivElement>(null);
  const keep = useRef<HTMLButtonElement>(null);
  const [confirming, setConfirming] = useState(false);

  useEffect(() => {
    lockScroll();
    return unlockScroll;
  }, []);

  const requestClose = () => {
    if (!dismissible) return;
    if (discardConfirmation) setConfirming(true);
    else onClose();
  };

  useFocusTrap(dialog, true, {
    initialFocus: () => initialFocus?.current ?? null,
    onEscape: () => {
      if (confirming) setConfirming(false);
      else requestClose();
    },
  });

  useEffect(() => {
    if (confirming) keep.current?.focus({ preventScroll: true });
  }, [confirming]);

  return createPortal(
    <div
      className="modal-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && closeOnBackdrop) requestClose();
      }}
    >
      <div
        ref={dialog}
        role="dialog"
        aria-modal="true"
        aria-labelledby={title !== undefined ? titleId : undefined}
        aria-label={title === undefined ? label : undefined}
        aria-describedby={subtitle !== undefined ? subtitleId : undefined}
        className={cx("modal", `modal-${size}`, className)}
        tabIndex={-1}
      >
        <div className="modal__header">
          <div className="modal__titles">
            {title !== undefined ? (
              <h2 className="modal__title" id={titleId}>
                {title}
              </h2>
            ) : null}
            {subtitle !== undefined ? (
              <p className="modal__subtitle" id={subtitleId}>
                {subtitle}
              </p>
            ) : null}
          </div>
          {dismissible ? (
            <button type="button" className="modal__close" aria-label="Close" title="Close" onClick={requestClose}>
              <Icon name="close" size={18} />
            </button>
          ) : null}
        </div>
        <div className="modal__body">{children}</div>
        {confirming && discardConfirmation ? (
          <div className="modal__footer modal__discard" role="group" aria-label="Discard changes?">
            <div className="modal__discard-text">
              <strong>Discard changes?</strong>
              <span>{discardConfirmation.message}</span>
            </div>
            <div className="modal__actions">
              <Button variant="secondary" color="error" onClick={onClose}>
                {discardConfirmation.discardLabel ?? "Discard"}
              </Button>
              <Button ref={keep} variant="primary" onClick={() => setConfirming(false)}>
                {discardConfirmation.keepLabel ?? "Keep editing"}
              </Button>
            </div>
          </div>
        ) : footer ? (
          <div className="modal__footer">{footer}</div>
        ) : null}
      </div>
    </div>,
    document.body,
  );
}
