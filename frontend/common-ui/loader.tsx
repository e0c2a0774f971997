import { cx } from "./class-names";

export function Loader({ label, className }: { label?: string; className?: string }) {
  return (
    <div className={cx("loader", className)} role="status" aria-label={label ?? "Loading"}>
      <div className="loader__rings" aria-hidden="true">
        <span className="loader__ring" />
        <span className="loader__ring" />
        <span className="loader__ring" />
        <span className="loader__dot" />
      </div>
      {label ? <span className="loader__label">{label}</span> : null}
    </div>
  );
}
