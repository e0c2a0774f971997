// The frame around every signed-in page: the navigation, the side panel, the phone header and full
// pages, the edge swipe, and what happens after each change of path (scroll reset, announcement,
// focus, the hidden page heading), the skip link, the status strip and the offline bar.
import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { useLocation, useNavigate } from "react-router";

import { ErrorBoundary } from "../common-ui/error-boundary";
import { focusTrapDepth } from "../common-ui/focus-trap";
import { AppHeader } from "./app-header";
import { useOnline } from "./connectivity";
import {
  ASSISTANT_OFFLINE_TOOLTIP,
  chooseSection,
  isNavigationPage,
  isPanelSection,
  navigationVisible,
  panelClosesAt,
  panelOpensAt,
  phoneFullPage,
  type NavItemId,
  type PanelSection,
} from "./frame-layout";
import { backTarget, navDirection, type NavDirection } from "./frame-navigation";
import { NavRail, type FrameAccount } from "./nav-rail";
import { OfflineBar } from "./offline-bar";
import { routeParams, routeTitle, sectionOf, sectionTitle, type TitleNames } from "./routes";
import { useScreenClass } from "./screen-class";
import { SidePanel } from "./side-panel";
import { StatusStrip, type StatusStripProps } from "./status-strip";
import { useSwipeBack } from "./swipe-back";

export interface SectionPanel {
  title: string;
  /** The title's action, such as "New". */
  action?: ReactNode;
  /** The panel's content; on a phone also the section's full page. */
  content: ReactNode;
}

export interface AppFrameProps {
  account: FrameAccount | null;
  /** The route table at a path: the route canvas, and the page under an edge swipe. */
  renderPath: (path: string, asUnderlay?: boolean) => ReactNode;
  panels?: Partial<Record<PanelSection, SectionPanel>>;
  status?: Omit<StatusStripProps, "online">;
  titleNames?: TitleNames;
  teamOperationOpen?: boolean;
  /** The notification bell of the phone header. */
  bell?: ReactNode;
  /** Inside a chat, the phone header offers to delete it. */
  onDeleteChat?: () => void;
  /** Dialogs the frame hosts (the delete confirmations). */
  dialogs?: ReactNode;
}

interface FrameControls {
  closePanel: () => void;
}

const FrameContext = createContext<FrameControls>({ closePanel: () => {} });

/** The frame's controls for its pages and panels: choosing an entry in a panel closes it. */
export function useFrame(): FrameControls {
  return useContext(FrameContext);
}

const DIALOG_SELECTOR = "[role='dialog'][aria-modal='true'], [role='alertdialog']";

function isDialogOpen(): boolean {
  return focusTrapDepth() > 0 || document.querySelector(DIALOG_SELECTOR) !== null;
}

// Every scrolled element of a container goes back to the top, except inside data-scroll-keep.
function resetScroll(containers: Array<HTMLElement | null>): void {
  try {
    window.scrollTo(0, 0);
  } catch {
    // jsdom and some web views lack it
  }
  for (const container of containers) {
    if (!container) continue;
    for (const element of [container, ...Array.from(container.querySelectorAll<HTMLElement>("*"))]) {
      if ((element.scrollTop > 0 || element.scrollLeft > 0) && !element.closest("[data-scroll-keep]")) {
        element.scrollTop = 0;
        element.scrollLeft = 0;
      }
    }
  }
}

function hasInAppHistory(): boolean {
  const state = window.history.state as { idx?: unknown } | null;
  return typeof state?.idx === "number" && state.idx > 0;
}

export function AppFrame(props: AppFrameProps) {
  const { account, renderPath, panels = {}, status, titleNames, teamOperationOpen = false, bell, onDeleteChat, dialogs } = props;
  const location = useLocation();
  const navigate = useNavigate();
  const path = location.pathname;
  const screen = useScreenClass();
  const isPhone = screen === "phone";
  const online = useOnline();
  const section = sectionOf(path);
  const target = backTarget(path);

  const mainRef = useRef<HTMLElement>(null);
  const canvasRef = useRef<HTMLDivElement>(null);
  const phonePageRef = useRef<HTMLDivElement>(null);
  const railRef = useRef<HTMLDivElement>(null);

  const panelSection = isPanelSection(section) ? section : undefined;
  const panel = panelSection ? panels[panelSection] : undefined;
  const [panelOpen, setPanelOpen] = useState(() => !isPhone && panelOpensAt(path) && panel !== undefined);
  const closePanel = useCallback(() => setPanelOpen(false), []);

  // The direction of the latest change of path; a swipe marks the next one.
  const bySwipe = useRef(false);
  const lastPath = useRef(path);
  const [direction, setDirection] = useState<NavDirection>("forward");
  const [swiping, setSwiping] = useState(false);

  const fullPage = isPhone ? phoneFullPage(path, teamOperationOpen) : undefined;
  const fullPagePanel = fullPage ? panels[fullPage] : undefined;

  useLayoutEffect(() => {
    if (lastPath.current === path) return;
    setDirection(navDirection(lastPath.current, path, { isPhone, bySwipe: bySwipe.current }));
    bySwipe.current = false;
    lastPath.current = path;
  }, [path, isPhone]);

  // The panel opens on the list roots and closes outside the panel sections.
  useEffect(() => {
    if (isPhone) return;
    if (panelClosesAt(path)) setPanelOpen(false);
    else if (panelOpensAt(path) && panel !== undefined) setPanelOpen(true);
    // Only a change of path moves the panel by itself.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [path, isPhone]);

  // Scroll reset at once and on the next frame.
  useLayoutEffect(() => {
    const containers = () => [mainRef.current, phonePageRef.current];
    resetScroll(containers());
    const frame = requestAnimationFrame(() => resetScroll(containers()));
    return () => cancelAnimationFrame(frame);
  }, [path]);

  // The hidden page heading, while the page has none of its own.
  const [hasOwnHeading, setHasOwnHeading] = useState(true);
  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const check = () => setHasOwnHeading(canvas.querySelector("h1") !== null);
    check();
    const observer = new MutationObserver(check);
    observer.observe(canvas, { childList: true, subtree: true });
    return () => observer.disconnect();
  }, []);

  const title = routeTitle(path, titleNames);
  const [announcement, setAnnouncement] = useState("");
  const firstRender = useRef(true);
  useEffect(() => {
    if (firstRender.current) {
      firstRender.current = false;
      return;
    }
    const frame = requestAnimationFrame(() => {
      setAnnouncement(title);
      if (isDialogOpen()) return;
      const focused = document.activeElement;
      const openPanel = document.querySelector(".side-panel--open");
      const places = [mainRef.current, phonePageRef.current, railRef.current, openPanel];
      if (focused && focused !== document.body && places.some((place) => place?.contains(focused))) return;
      const heading =
        phonePageRef.current?.querySelector<HTMLElement>("h1") ??
        canvasRef.current?.querySelector<HTMLElement>("h1") ??
        mainRef.current?.querySelector<HTMLElement>("h1");
      const into = heading ?? mainRef.current;
      if (!into) return;
      if (!into.hasAttribute("tabindex")) into.setAttribute("tabindex", "-1");
      into.focus({ preventScroll: true });
    });
    return () => cancelAnimationFrame(frame);
    // The title of the new path is announced; later title changes of the same page are not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [path]);

  const goBack = useCallback(() => {
    if (path.toLowerCase().replace(/\/+$/, "") === "/notifications") {
      if (hasInAppHistory()) navigate(-1);
      else navigate("/");
      return;
    }
    if (target) navigate(target);
  }, [navigate, path, target]);

  useSwipeBack({
    enabled: isPhone && target !== undefined,
    sheet: fullPagePanel ? phonePageRef : canvasRef,
    onActivate: () => setSwiping(true),
    onCommit: () => {
      setSwiping(false);
      bySwipe.current = true;
      if (target) navigate(target);
    },
    onReset: () => setSwiping(false),
  });

  const select = (item: NavItemId | "account") => {
    const choice = chooseSection(item, {
      path,
      screen,
      signedIn: account !== null,
      hasPanel: (candidate) => panels[candidate] !== undefined,
    });
    if (choice.panel === "open") setPanelOpen(true);
    else if (choice.panel === "close") setPanelOpen(false);
    else if (choice.panel === "toggle") setPanelOpen((open) => !open);
    if (choice.navigate !== undefined) navigate(choice.navigate);
  };

  const skipToContent = (event: React.MouseEvent) => {
    event.preventDefault();
    const into = phonePageRef.current ?? mainRef.current;
    into?.focus({ preventScroll: true });
  };

  const unavailable = online ? {} : { chat: ASSISTANT_OFFLINE_TOOLTIP };
  const showNav = navigationVisible(path, screen, teamOperationOpen);
  const underlayPath = swiping && target ? target : undefined;
  const underlayPanel = underlayPath && isPhone ? panels[phoneFullPage(underlayPath) ?? ("" as PanelSection)] : undefined;
  const canvasIsSheet = swiping && !fullPagePanel;

  return (
    <FrameContext.Provider value={{ closePanel }}>
      <div
        className={`app-frame app-frame--${screen}`}
        data-panel-open={panelOpen && panel ? "" : undefined}
        data-nav-hidden={showNav ? undefined : ""}
      >
        <a className="skip-link" href="#main-content" onClick={skipToContent}>
          Skip to content
        </a>
        {isPhone ? (
          <AppHeader
            isHome={section === "home" && path === "/"}
            title={sectionTitle(path, titleNames)}
            onBack={goBack}
            showAssistant={isNavigationPage(path)}
            assistantUnavailable={unavailable.chat}
            onAssistant={() => navigate("/chat")}
            bell={bell}
            account={account}
            onAccount={() => select("account")}
            onDeleteChat={routeParams(path).chatId ? onDeleteChat : undefined}
          />
        ) : null}
        <div className="app-frame__rail" ref={railRef}>
          <NavRail active={section} onSelect={select} account={account} hidden={!showNav} unavailable={unavailable} screen={screen} />
        </div>
        {!isPhone && panel ? (
          <SidePanel open={panelOpen} overlay={screen === "tablet"} onClose={closePanel} title={panel.title} action={panel.action}>
            {panel.content}
          </SidePanel>
        ) : null}
        <main id="main-content" className="app-main" ref={mainRef} tabIndex={-1} data-frame-main="">
          {hasOwnHeading ? null : (
            <h1 className="visually-hidden" data-route-title="">
              {title}
            </h1>
          )}
          {canvasIsSheet && underlayPath ? (
            <div className="swipe-underlay" aria-hidden="true">
              {underlayPanel ? underlayPanel.content : renderPath(underlayPath, true)}
            </div>
          ) : null}
          <div ref={canvasRef} className={`route-canvas${canvasIsSheet ? " swipe-sheet is-swiping" : ""}`} data-nav-dir={direction}>
            <ErrorBoundary variant="canvas" resetKey={path} onGoHome={() => navigate("/")}>
              {renderPath(path)}
            </ErrorBoundary>
          </div>
        </main>
        {fullPagePanel ? (
          <>
            {swiping && underlayPath ? (
              <div className="phone-page phone-page--underlay" aria-hidden="true">
                {underlayPanel ? underlayPanel.content : renderPath(underlayPath, true)}
              </div>
            ) : null}
            <div
              ref={phonePageRef}
              className={`phone-page${swiping ? " swipe-sheet is-swiping" : ""}`}
              data-nav-dir={direction}
              tabIndex={-1}
              aria-label={fullPagePanel.title}
              role="region"
            >
              <div className="phone-page__header">
                <h2 className="phone-page__title">{fullPagePanel.title}</h2>
                {fullPagePanel.action}
              </div>
              {fullPagePanel.content}
            </div>
          </>
        ) : null}
        <StatusStrip online={online} {...status} />
        <OfflineBar />
        <div className="visually-hidden" role="status" aria-live="polite" data-route-announcer="">
          {announcement}
        </div>
        {dialogs}
      </div>
    </FrameContext.Provider>
  );
}
