import { Component, type ErrorInfo, type ReactNode } from "react";

import { Button } from "./button";
import { cx } from "./class-names";
import { Icon } from "./icon";

export const DEFAULT_ERROR_TITLE = "Something went wrong";
export const DEFAULT_ERROR_MESSAGE = "Something went wrong showing this page. Your plans are saved on this device.";

export interface ErrorBoundaryProps {
  variant?: "canvas" | "screen";
  title?: string;
  message?: string;
  onGoHome?: () => void;
  /** A change clears a caught error. */
  resetKey?: unknown;
  children?: ReactNode;
}

interface ErrorBoundaryState {
  error: Error | null;
  /** Bumped by "Try again" so the children mount afresh. */
  mount: number;
}

function details(error: Error): string {
  return `${error.name}: ${error.message}\n${error.stack ?? ""}`.trim();
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  state: ErrorBoundaryState = { error: null, mount: 0 };

  static getDerivedStateFromError(thrown: unknown): Partial<ErrorBoundaryState> {
    return { error: thrown instanceof Error ? thrown : new Error(String(thrown)) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("ErrorBoundary caught an error:", error, info.componentStack);
  }

  componentDidUpdate(previous: ErrorBoundaryProps): void {
    if (this.state.error && !Object.is(previous.resetKey, this.props.resetKey)) this.reset();
  }

  reset = () => {
    this.setState((state) => ({ error: null, mount: state.mount + 1 }));
  };

  copyDetails = () => {
    const error = this.state.error;
    if (!error) return;
    try {
      void navigator.clipboard?.writeText(details(error)).catch(() => undefined);
    } catch {
      // Copying is a convenience; the panel stays either way.
    }
  };

  render() {
    const { error, mount } = this.state;
    const { variant = "canvas", title = DEFAULT_ERROR_TITLE, message = DEFAULT_ERROR_MESSAGE, onGoHome, children } = this.props;
    if (!error) return <ChildMount key={mount}>{children}</ChildMount>;
    return (
      <div className={cx("error-boundary", `error-boundary--${variant}`)} role="alert">
        <Icon name="critical" size={28} className="error-boundary__icon" />
        <h2 className="error-boundary__title">{title}</h2>
        <p className="error-boundary__message">{message}</p>
        <div className="error-boundary__actions">
          {variant === "screen" ? (
            <>
              <Button onClick={() => window.location.reload()}>Reload</Button>
              <Button variant="secondary" icon="copy" onClick={this.copyDetails}>
                Copy details
              </Button>
            </>
          ) : (
            <>
              <Button onClick={this.reset}>Try again</Button>
              {onGoHome ? (
                <Button variant="secondary" icon="home" onClick={onGoHome}>
                  Go to Home
                </Button>
              ) : null}
            </>
          )}
        </div>
      </div>
    );
  }
}

function ChildMount({ children }: { children?: ReactNode }) {
  return <>{children}</>;
}
