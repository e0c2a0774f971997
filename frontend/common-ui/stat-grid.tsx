import type { ReactNode } from "react";

import { cx } from "./class-names";

export type StatTone = "default" | "ok" | "warn" | "danger" | "accent";

export interface StatItem {
  id: string;
  label: ReactNode;
  value: ReactNode;
  tone?: StatTone;
}

export function StatGrid({ items, className }: { items: readonly StatItem[]; className?: string }) {
  return (
    <dl className={cx("stat-grid", className)}>
      {items.map((item) => (
        <div key={item.id} className="stat-grid__item">
          <dt className="stat-grid__label">{item.label}</dt>
          <dd className={cx("stat-grid__value", `stat-grid__value--${item.tone ?? "default"}`)}>{item.value}</dd>
        </div>
      ))}
    </dl>
  );
}
