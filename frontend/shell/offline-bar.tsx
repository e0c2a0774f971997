// The offline bar: what the banner state says, placed over the main area and above any bar docked
// at the bottom of the screen.
import { useCallback, useEffect, useLayoutEffect, useState, type CSSProperties } from "react";

import { Icon } from "../common-ui/icon";
import { cx } from "../common-ui/class-names";
import { retryConnection, useOfflineBanner } from "./connectivity";
import { offlineBarPlacement, offlineBarText, type Box } from "./offline-bar-model";
import { useScreenClass } from "./screen-class";

/** Elements that sit docked at the bottom of the screen carry this attribute. */
export const DOCKED_BAR_SELECTOR = "[data-dock-bottom]";
/** The main area the bar centres on. */
export const FRAME_MAIN_SELECTOR = "[data-frame-main]";
const REPLACE_AFTER_SHOW_MS = 400;

function boxOf(element: Element): Box {
  const rect = element.getBoundingClientRect();
  return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
}

function measure(): CSSProperties {
  const main = document.querySelector(FRAME_MAIN_SELECTOR);
  const mainBox = main ? boxOf(main) : { left: 0, top: 0, width: window.innerWidth, height: window.innerHeight };
  const bars = Array.from(document.querySelectorAll(DOCKED_BAR_SELECTOR), boxOf);
  const place = offlineBarPlacement(mainBox, window.innerHeight, bars);
  return { left: place.left, width: place.width, bottom: place.bottom };
}

export interface OfflineBarProps {
  /** The page's own detail and short detail, when it has them. */
  detail?: string;
  shortDetail?: string;
}

export function OfflineBar({ detail, shortDetail }: OfflineBarProps) {
  const banner = useOfflineBanner();
  const isNarrow = useScreenClass() === "phone";
  const text = offlineBarText(banner, { detail, shortDetail, isNarrow });
  const shown = text !== undefined;
  const [place, setPlace] = useState<CSSProperties>({});
  const replace = useCallback(() => setPlace(measure()), []);

  useLayoutEffect(() => {
    if (shown) replace();
  }, [shown, replace]);

  useEffect(() => {
    if (!shown) return;
    window.addEventListener("resize", replace);
    const main = document.querySelector(FRAME_MAIN_SELECTOR);
    const observer = typeof ResizeObserver === "function" && main ? new ResizeObserver(replace) : undefined;
    if (main) observer?.observe(main);
    const later = window.setTimeout(replace, REPLACE_AFTER_SHOW_MS);
    return () => {
      window.removeEventListener("resize", replace);
      observer?.disconnect();
      window.clearTimeout(later);
    };
  }, [shown, replace]);

  return (
    <div className="offline-bar-region" role="status" aria-live="polite">
      {text ? (
        <div className={cx("offline-bar", `offline-bar--${banner.tone}`)} style={place}>
          <Icon name={banner.tone === "restored" ? "check-circle" : "offline"} size={20} className="offline-bar__icon" />
          <div className="offline-bar__text">
            <strong className="offline-bar__headline">{text.headline}</strong>
            <span className="offline-bar__detail">{text.detail}</span>
          </div>
          {text.retry ? (
            <button type="button" className="btn btn-secondary btn-sm offline-bar__retry" disabled={banner.retrying} onClick={() => void retryConnection()}>
              {text.retry}
            </button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
