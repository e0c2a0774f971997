// The status strip: one polite line near the bottom while online, by priority.
import { Icon } from "../common-ui/icon";
import { statusStripLine, type StatusStripInputs } from "./frame-layout";

export interface StatusStripProps extends StatusStripInputs {
  onDismissSyncError?: () => void;
  onDismissDeleteNotice?: () => void;
}

export function StatusStrip(props: StatusStripProps) {
  const line = statusStripLine(props);
  return (
    <div className="status-strip" role="status" aria-live="polite">
      {line ? (
        <div className={`status-strip__line status-strip__line--${line.kind}`}>
          {line.kind === "progress" ? <Icon name="sync" size={16} /> : <Icon name={line.kind === "syncError" ? "warning" : "info"} size={16} />}
          <span className="status-strip__text">{line.text}</span>
          {line.kind === "progress" ? null : (
            <button
              type="button"
              className="status-strip__dismiss"
              aria-label="Dismiss sync message"
              onClick={line.kind === "syncError" ? props.onDismissSyncError : props.onDismissDeleteNotice}
            >
              <Icon name="close" size={16} />
            </button>
          )}
        </div>
      ) : null}
    </div>
  );
}
