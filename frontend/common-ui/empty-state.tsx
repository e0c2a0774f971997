import type { ReactNode } from "react";

import { cx } from "./class-names";
import { Icon } from "./icon";
import type { IconName } from "./icon-paths";

export interface EmptyStateProps {
  icon: IconName;
  title?: ReactNode;
  message: ReactNode;
  action?: ReactNode;
  className?: string;
}

export function EmptyState({ icon, title, message, action, className }: EmptyStateProps) {
  return (
    <div className={cx("canvas-empty", className)}>
      <Icon name={icon} size={32} className="canvas-empty__icon" />
      {title ? <h2 className="canvas-empty__title">{title}</h2> : null}
      <p className="canvas-empty__message">{message}</p>
      {action ? <div className="canvas-empty__action">{action}</div> : null}
    </div>
  );
}
