// The frame's confirmation for deleting a plan or a chat, or leaving a shared plan.
import { ConfirmDeleteModal } from "../common-ui/confirm-delete-modal";
import { deleteTexts, type DeleteKind } from "./frame-layout";

export interface DeleteConfirmationProps {
  kind: DeleteKind;
  name?: string | null;
  open: boolean;
  pending?: boolean;
  error?: string | null;
  onCancel: () => void;
  onConfirm: () => void;
}

export function DeleteConfirmation({ kind, name, open, pending, error, onCancel, onConfirm }: DeleteConfirmationProps) {
  const texts = deleteTexts(kind, name);
  return (
    <ConfirmDeleteModal
      open={open}
      title={texts.title}
      confirmLabel={texts.confirmLabel}
      itemName={texts.itemName}
      message={texts.message}
      pending={pending}
      error={error}
      onCancel={onCancel}
      onConfirm={onConfirm}
    />
  );
}
