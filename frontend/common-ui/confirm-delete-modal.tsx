import type { ReactNode } from "react";

import { Button } from "./button";
import { Icon } from "./icon";
import { Modal } from "./modal";

export interface ConfirmDeleteModalProps {
  open: boolean;
  onCancel: () => void;
  onConfirm: () => void;
  title?: ReactNode;
  subtitle?: ReactNode;
  message?: ReactNode;
  itemName?: string;
  confirmLabel?: string;
  severity?: "normal" | "escalated";
  pending?: boolean;
  error?: string | null;
  onRetry?: () => void;
}

/** The body: the message, or the confirm label with the quoted item name, or "this item?". */
export function deleteBody(message: ReactNode | undefined, confirmLabel: string, itemName: string | undefined): ReactNode {
  if (message !== undefined && message !== null && message !== "") return message;
  return itemName ? `${confirmLabel} "${itemName}"?` : `${confirmLabel} this item?`;
}

export function ConfirmDeleteModal({
  open,
  onCancel,
  onConfirm,
  title,
  subtitle = "This action cannot be undone.",
  message,
  itemName,
  confirmLabel = "Delete",
  severity = "normal",
  pending = false,
  error,
  onRetry,
}: ConfirmDeleteModalProps) {
  const body = deleteBody(message, confirmLabel, itemName);
  return (
    <Modal
      open={open}
      onClose={onCancel}
      title={title ?? confirmLabel}
      subtitle={subtitle}
      size="sm"
      className="confirm-delete-modal"
      dismissible={!pending}
      closeOnBackdrop={!pending}
      footer={
        <div className="modal__actions">
          <Button variant="secondary" onClick={onCancel} disabled={pending}>
            Cancel
          </Button>
          {error ? (
            onRetry ? (
              <Button color="error" onClick={onRetry} disabled={pending}>
                Retry
              </Button>
            ) : null
          ) : (
            <Button color="error" onClick={onConfirm} disabled={pending} aria-busy={pending || undefined}>
              {confirmLabel}
            </Button>
          )}
        </div>
      }
    >
      {error ? (
        <p className="confirm-delete-modal__error" role="alert">
          {error}
        </p>
      ) : severity === "escalated" ? (
        <div className="confirm-delete-modal__warning" role="note">
          <Icon name="warning" size={20} />
          <span>{body}</span>
        </div>
      ) : (
        <p className="confirm-delete-modal__body">{body}</p>
      )}
    </Modal>
  );
}
