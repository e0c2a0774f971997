import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { DownloadEvent } from "./updater-binding";
import { UpdateScreen } from "./update-screen";
import { checkForUpdate, downloadStatus, install, INSTALL_FAILED, resetUpdates, updateStore } from "./update-store";

vi.setConfig({ testTimeout: 20000 });

const offer = { id: "u-1", version: "0.2.1", notes: "**Faster** planning." };

function fakeBindings() {
  let emit: (event: DownloadEvent) => void = () => {};
  let finish: (error?: Error) => void = () => {};
  const bindings = {
    check: vi.fn(async () => offer as typeof offer | null),
    downloadAndInstall: vi.fn(
      (_id: string, onEvent: (event: DownloadEvent) => void) =>
        new Promise<void>((resolve, reject) => {
          emit = onEvent;
          finish = (error) => (error ? reject(error) : resolve());
        }),
    ),
    restart: vi.fn(async () => {}),
  };
  return { bindings, emit: (event: DownloadEvent) => act(() => emit(event)), finish: (error?: Error) => finish(error) };
}

beforeEach(() => {
  window.__BENTHORIX_IPC__ = { invoke: vi.fn() };
  window.__BENTHORIX_OS__ = { platform: "linux" };
});

afterEach(() => {
  delete window.__BENTHORIX_IPC__;
  delete window.__BENTHORIX_OS__;
  resetUpdates();
});

async function offered(bindings: ReturnType<typeof fakeBindings>["bindings"]) {
  resetUpdates(bindings);
  await checkForUpdate();
  return render(<UpdateScreen />);
}

describe("the update dialog", () => {
  it("offers the version with its notes, focused on Install now", async () => {
    const { bindings } = fakeBindings();
    await offered(bindings);
    expect(screen.getByRole("heading", { name: "Benthorix 0.2.1" })).toBeTruthy();
    expect(screen.getByText("A new version has surfaced")).toBeTruthy();
    expect(screen.getByText("Faster").tagName).toBe("STRONG");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Install now" }));
    expect(document.querySelector(".update-screen")?.getAttribute("data-theme")).toBe("dark");
  });

  it("shows no notes block for empty notes, and closes on Escape while on offer", async () => {
    const { bindings } = fakeBindings();
    bindings.check.mockResolvedValue({ ...offer, notes: "" });
    await offered(bindings);
    expect(document.querySelector(".update-screen__notes")).toBeNull();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(updateStore.getState().phase).toBe("idle");
    expect(document.querySelector(".update-screen")).toBeNull();
  });

  it("reports the download in MB with the rail at its share, ignores Escape, then installs and restarts", async () => {
    const { bindings, emit, finish } = fakeBindings();
    await offered(bindings);
    fireEvent.click(screen.getByRole("button", { name: "Install now" }));
    await act(async () => {});
    expect(bindings.downloadAndInstall).toHaveBeenCalledWith("u-1", expect.any(Function));
    emit({ event: "Started", contentLength: null });
    expect(screen.getByRole("status").textContent).toBe("Downloading");
    emit({ event: "Started", contentLength: 25_400_000 });
    emit({ event: "Progress", chunkLength: 12_000_000 });
    emit({ event: "Progress", chunkLength: 700_000 });
    expect(screen.getByRole("status").textContent).toBe("Downloading · 12.7 / 25.4 MB");
    const rail = screen.getByRole("progressbar", { name: "Update download" });
    expect(rail.getAttribute("aria-valuenow")).toBe("50");
    expect((rail.firstElementChild as HTMLElement).style.transform).toBe("scaleX(0.5)");

    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(updateStore.getState().phase).toBe("downloading");

    emit({ event: "Finished" });
    expect(screen.getByRole("status").textContent).toBe("Installing · Restarts by itself");
    await act(async () => finish());
    expect(bindings.restart).toHaveBeenCalledOnce();
  });

  it("says a failed install changed nothing, and forgets the update", async () => {
    const { bindings, finish } = fakeBindings();
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    await offered(bindings);
    fireEvent.click(screen.getByRole("button", { name: "Install now" }));
    await act(async () => {});
    await act(async () => finish(new Error("digest mismatch")));
    expect(screen.getByText("Update not installed")).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toBe(INSTALL_FAILED);
    expect(logged).toHaveBeenCalledWith("[update] install failed", new Error("digest mismatch"));
    fireEvent.click(screen.getByRole("button", { name: "Back to the app" }));
    expect(document.querySelector(".update-screen")).toBeNull();
    // Without its handle the update cannot be installed again before the next launch.
    updateStore.setState({ phase: "available" });
    await install();
    expect(bindings.downloadAndInstall).toHaveBeenCalledOnce();
    logged.mockRestore();
  });
});

describe("checkForUpdate", () => {
  it("runs no check in a browser", async () => {
    delete window.__BENTHORIX_IPC__;
    const { bindings } = fakeBindings();
    resetUpdates(bindings);
    await checkForUpdate();
    expect(bindings.check).not.toHaveBeenCalled();
  });

  it("logs a failed check and changes nothing, and offers nothing when there is no update", async () => {
    const { bindings } = fakeBindings();
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    bindings.check.mockRejectedValueOnce(new Error("feed refused"));
    resetUpdates(bindings);
    await checkForUpdate();
    expect(logged).toHaveBeenCalledWith("[update] check failed", new Error("feed refused"));
    bindings.check.mockResolvedValueOnce(null);
    await checkForUpdate();
    expect(updateStore.getState().phase).toBe("idle");
    logged.mockRestore();
  });

  it("words the status line by phase", () => {
    expect(downloadStatus({ phase: "downloading", receivedBytes: 0, totalBytes: null })).toBe("Downloading");
    expect(downloadStatus({ phase: "downloading", receivedBytes: 1_050_000, totalBytes: 3_000_000 })).toBe("Downloading · 1.1 / 3.0 MB");
    expect(downloadStatus({ phase: "installing", receivedBytes: 3, totalBytes: 3 })).toBe("Installing · Restarts by itself");
  });
});
