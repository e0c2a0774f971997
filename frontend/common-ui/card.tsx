import type { HTMLAttributes, ReactNode } from "react";

import { cx } from "./class-names";
import { Icon } from "./icon";
import type { IconName } from "./icon-paths";

export interface CardProps extends Omit<HTMLAttributes<HTMLDivElement>, "title"> {
  highlight?: boolean;
  icon?: IconName;
  title?: ReactNode;
  action?: ReactNode;
  children?: ReactNode;
}

export function Card({ highlight, icon, title, action, className, children, ...rest }: CardProps) {
  const hasHeader = icon !== undefined || title !== undefined || action !== undefined;
  return (
    <div className={cx("card", highlight && "card-highlight", className)} {...rest}>
      {hasHeader ? (
        <div className="card__header">
          {icon ? <Icon name={icon} className="card__icon" /> : null}
          {title !== undefined ? <h3 className="card__title">{title}</h3> : null}
          {action ? <div className="card__action">{action}</div> : null}
        </div>
      ) : null}
      <div className="card__body">{children}</div>
    </div>
  );
}
