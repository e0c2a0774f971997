import type { ReactNode } from "react";

import { Button } from "./button";
import { cx } from "./class-names";
import { Icon } from "./icon";
import type { StatTone } from "./stat-grid";

export interface PageMetric {
  id: string;
  label: ReactNode;
  value: ReactNode;
  unit?: string;
  tone?: StatTone;
}

export interface PageStep {
  label: string;
  onClick: () => void;
  /** Given, the step is disabled and this is its tooltip. */
  disabledReason?: string;
}

export interface PageHeaderProps {
  title: ReactNode;
  onEditTitle?: () => void;
  editLabel?: string;
  meta?: ReactNode;
  metrics?: readonly PageMetric[];
  actions?: ReactNode;
  tabs?: ReactNode;
  back?: PageStep;
  next?: PageStep;
  className?: string;
}

export function PageHeader({ title, onEditTitle, editLabel = "Edit title", meta, metrics, actions, tabs, back, next, className }: PageHeaderProps) {
  return (
    <header className={cx("page-header", className)}>
      {back || next ? (
        <nav className="page-header__steps" aria-label="Steps">
          {back ? (
            <Button variant="ghost" small icon="arrow-left" onClick={back.onClick} disabled={back.disabledReason !== undefined} title={back.disabledReason}>
              {`Back to ${back.label}`}
            </Button>
          ) : null}
          {next ? (
            <span className="page-header__next" title={next.disabledReason}>
              <Button variant="secondary" small onClick={next.onClick} disabled={next.disabledReason !== undefined} title={next.disabledReason}>
                {`Continue to ${next.label}`}
                <Icon name="arrow-right" size={16} />
              </Button>
            </span>
          ) : null}
        </nav>
      ) : null}
      <div className="page-header__main">
        <div className="page-header__titles">
          <div className="page-header__title-row">
            <h1 className="page-header__title">{title}</h1>
            {onEditTitle ? (
              <button type="button" className="page-header__edit" aria-label={editLabel} title={editLabel} onClick={onEditTitle}>
                <Icon name="edit" size={16} />
              </button>
            ) : null}
          </div>
          {meta ? <div className="page-header__meta">{meta}</div> : null}
        </div>
        {actions ? <div className="page-header__actions">{actions}</div> : null}
      </div>
      {metrics && metrics.length > 0 ? (
        <dl className="page-header__metrics">
          {metrics.map((metric) => (
            <div key={metric.id} className="page-header__metric">
              <dt>{metric.label}</dt>
              <dd className={cx("page-header__metric-value", `stat-grid__value--${metric.tone ?? "default"}`)}>
                {metric.value}
                {metric.unit ? <span className="page-header__metric-unit"> {metric.unit}</span> : null}
              </dd>
            </div>
          ))}
        </dl>
      ) : null}
      {tabs ? <div className="page-header__tabs">{tabs}</div> : null}
    </header>
  );
}
