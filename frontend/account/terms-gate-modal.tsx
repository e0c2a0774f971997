// The terms modal: the document in a scroll region that must be read to its end before Accept
// works; it cannot be dismissed, only accepted or declined (with a confirmation).
import "./account.css";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { Button } from "../common-ui/button";
import { Modal } from "../common-ui/modal";
import { RichText } from "../common-ui/rich-text";
import { TERMS_DOCUMENT } from "./terms";

export const DECLINE_CONFIRMATION =
  "Sign out? Your plans stay on this device, and signing back in shows these terms again.";

/** The region's end is reached within this many pixels. */
export const END_SLACK_PX = 24;

export interface TermsGateModalProps {
  open: boolean;
  title?: string;
  acceptLabel?: string;
  declineLabel?: string;
  declineConfirmation?: string;
  /** The Markdown to show; the shipped terms by default. */
  content?: string;
  onAccept(): void;
  onClose(): void;
  /** Disables Accept while an acceptance is on its way. */
  isAccepting?: boolean;
  error?: string | null;
}

function showsEnd(region: HTMLElement): boolean {
  return region.scrollTop + region.clientHeight >= region.scrollHeight - END_SLACK_PX;
}

export function TermsGateModal({
  open,
  title = "Terms of Use",
  acceptLabel = "Accept & continue",
  declineLabel = "Decline",
  declineConfirmation = DECLINE_CONFIRMATION,
  content = TERMS_DOCUMENT,
  onAccept,
  onClose,
  isAccepting = false,
  error,
}: TermsGateModalProps) {
  const region = useRef<HTMLDivElement>(null);
  const [hasReachedEnd, setReachedEnd] = useState(false);
  const [isConfirming, setConfirming] = useState(false);
  const text = useMemo(() => content.replace(/\r\n?/g, "\n"), [content]);

  const close = useCallback(() => {
    setConfirming(false);
    onClose();
  }, [onClose]);

  // A region that is on screen, fits the window and already shows its end needs no scrolling.
  const checkWhole = useCallback(() => {
    const element = region.current;
    if (!element || element.clientHeight <= 0) return;
    if (element.getBoundingClientRect().height <= window.innerHeight && showsEnd(element)) setReachedEnd(true);
  }, []);

  useEffect(() => {
    if (!open) return;
    setReachedEnd(false);
    setConfirming(false);
    const frame = requestAnimationFrame(checkWhole);
    let observer: ResizeObserver | undefined;
    if (typeof ResizeObserver !== "undefined" && region.current) {
      observer = new ResizeObserver(checkWhole);
      observer.observe(region.current);
    }
    return () => {
      cancelAnimationFrame(frame);
      observer?.disconnect();
    };
  }, [open, checkWhole]);

  const footer = isConfirming ? (
    <div className="terms-gate__confirm" role="group" aria-label="Confirm sign out">
      <p role="status">{declineConfirmation}</p>
      <div className="modal__actions">
        <Button variant="ghost" color="error" onClick={close}>
          Sign out
        </Button>
        <Button variant="primary" onClick={() => setConfirming(false)}>
          Back to terms
        </Button>
      </div>
    </div>
  ) : (
    <div className="terms-gate__footer">
      {error ? (
        <p className="terms-gate__error" role="alert">
          {error}
        </p>
      ) : null}
      {!hasReachedEnd ? (
        <p className="terms-gate__hint" id="terms-gate-hint">
          Scroll to the end to enable Accept
        </p>
      ) : null}
      <div className="modal__actions">
        <Button variant="ghost" onClick={() => setConfirming(true)}>
          {declineLabel}
        </Button>
        <Button
          variant="primary"
          disabled={!hasReachedEnd || isAccepting}
          aria-describedby={hasReachedEnd ? undefined : "terms-gate-hint"}
          onClick={onAccept}
        >
          {acceptLabel}
        </Button>
      </div>
    </div>
  );

  return (
    <Modal
      open={open}
      onClose={close}
      title={title}
      size="lg"
      dismissible={false}
      closeOnBackdrop={false}
      initialFocus={region}
      className="terms-gate-modal"
      footer={footer}
    >
      <div
        ref={region}
        className="terms-gate__document"
        role="region"
        aria-label={title}
        tabIndex={0}
        onScroll={(event) => {
          if (showsEnd(event.currentTarget)) setReachedEnd(true);
        }}
      >
        <RichText text={text} />
      </div>
    </Modal>
  );
}
