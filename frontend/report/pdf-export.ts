// "Export PDF": the model of the plan at this moment, rendered in a worker (or in the page when the
// worker fails), named safely and saved through the desktop's save dialog or downloaded.
import { createStore } from "zustand/vanilla";

import { invokeNative, isDesktopShell } from "../shell/api";
import type { PlanReportModel } from "./pdf-model";

export const PDF_ERROR_TEXT = "Could not generate the PDF. Try again.";
export const EXPORTING_TEXT = "Exporting…";
export const PDF_WORKER_TIMEOUT_MS = 20_000;
const CHUNK = 32_768;

// ---- File name and saving ----------------------------------------------------------------------

/** A file name from the plan's name: characters file systems refuse removed, " - Benthorix.pdf" added. */
export function pdfFileName(planName: unknown): string {
  const raw = typeof planName === "string" ? planName : "";
  // eslint-disable-next-line no-control-regex
  const cleaned = raw.replace(/[/\\:*?"<>|\u0000-\u001f\u007f-\u009f]/g, "").replace(/\s+/g, " ").trim();
  return `${cleaned || "Dive Plan"} - Benthorix.pdf`;
}

/** Base64 of `bytes`, converted in chunks so no call takes the whole buffer as arguments. */
export function base64Chunks(bytes: Uint8Array): { text: string; chunks: number } {
  const parts: string[] = [];
  for (let start = 0; start < bytes.length; start += CHUNK) {
    parts.push(String.fromCharCode(...bytes.subarray(start, start + CHUNK)));
  }
  return { text: btoa(parts.join("")), chunks: parts.length };
}

/** Saves the bytes: the desktop's save dialog (true written, false cancelled) or a browser download. */
export async function saveBinary(fileName: string, bytes: ArrayBuffer | Uint8Array, mediaType: string): Promise<boolean> {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  if (isDesktopShell()) {
    const { text } = base64Chunks(view);
    const answer = await invokeNative<boolean>("save_binary_file", { defaultName: fileName, contentsBase64: text });
    return answer === true;
  }
  const url = URL.createObjectURL(new Blob([new Uint8Array(view)], { type: mediaType }));
  try {
    const link = document.createElement("a");
    link.href = url;
    link.download = fileName;
    link.rel = "noopener";
    link.style.display = "none";
    document.body.appendChild(link);
    link.click();
    link.remove();
  } finally {
    // Give the browser a moment to start the download before the address is released.
    setTimeout(() => URL.revokeObjectURL(url), 10_000);
  }
  return true;
}

// ---- Rendering ---------------------------------------------------------------------------------

export interface PdfWorkerLike {
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent | Event) => void) | null;
  postMessage(message: unknown): void;
  terminate(): void;
}

export interface GenerateOptions {
  createWorker?: () => PdfWorkerLike;
  timeoutMs?: number;
  /** Where a fallback's reason goes; the console by default. */
  log?: (message: string) => void;
  /** The in-page renderer; loaded on demand by default. */
  renderInPage?: (model: PlanReportModel) => ArrayBuffer | Promise<ArrayBuffer>;
}

function defaultWorker(): PdfWorkerLike {
  return new Worker(new URL("./pdf-worker.ts", import.meta.url), { type: "module" }) as unknown as PdfWorkerLike;
}

async function pageRender(model: PlanReportModel): Promise<ArrayBuffer> {
  const { renderPlanPdf } = await import("./pdf-document");
  return renderPlanPdf(model);
}

function inWorker(model: PlanReportModel, create: () => PdfWorkerLike, timeoutMs: number): Promise<ArrayBuffer> {
  return new Promise((resolve, reject) => {
    let worker: PdfWorkerLike;
    try {
      worker = create();
    } catch (error) {
      reject(error instanceof Error ? error : new Error("PDF worker failed"));
      return;
    }
    let done = false;
    const finish = (action: () => void) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      worker.onmessage = null;
      worker.onerror = null;
      worker.terminate();
      action();
    };
    const timer = setTimeout(() => finish(() => reject(new Error("PDF worker timed out"))), timeoutMs);
    worker.onmessage = (event: MessageEvent) => {
      const data = event.data as { ok?: unknown; bytes?: unknown; error?: unknown } | null;
      if (data && data.ok === true && data.bytes instanceof ArrayBuffer) finish(() => resolve(data.bytes as ArrayBuffer));
      else finish(() => reject(new Error(typeof data?.error === "string" && data.error ? data.error : "PDF worker failed")));
    };
    worker.onerror = (event: ErrorEvent | Event) => {
      const message = (event as ErrorEvent).message;
      finish(() => reject(new Error(typeof message === "string" && message ? message : "PDF worker failed")));
    };
    try {
      worker.postMessage(model);
    } catch (error) {
      finish(() => reject(error instanceof Error ? error : new Error("PDF worker failed")));
    }
  });
}

/** The PDF bytes of a model: in a worker, else (any failure or 20 s without an answer) in the page. */
export async function generatePlanPdf(model: PlanReportModel, options: GenerateOptions = {}): Promise<ArrayBuffer> {
  const log = options.log ?? ((message: string) => console.warn(message));
  const create = options.createWorker ?? (typeof Worker === "function" ? defaultWorker : null);
  if (create) {
    try {
      return await inWorker(model, create, options.timeoutMs ?? PDF_WORKER_TIMEOUT_MS);
    } catch (error) {
      log(`PDF worker fallback: ${error instanceof Error ? error.message : String(error)}`);
    }
  } else {
    log("PDF worker fallback: workers are not available");
  }
  return (options.renderInPage ?? pageRender)(model);
}

// ---- The action --------------------------------------------------------------------------------

export interface PdfExportState {
  /** "export" while an export runs. */
  mark: "export" | null;
  error: string | null;
}

export const pdfExportStore = createStore<PdfExportState>(() => ({ mark: null, error: null }));

/** What the export needs from the plan and its results. */
export interface PdfExportHost {
  /** Why no document can be made now (no valid schedule, a re-plan pending or running), or null. */
  blockReason(): string | null;
  hasResultRows(): boolean;
  hasBailoutResult(): boolean;
  /** The scenario run in flight, or null. */
  scenarioRunInFlight(): Promise<unknown> | null;
  startScenarioRun(): Promise<unknown>;
  /** The model of the plan at this moment (team rows only when the plan has more than one member). */
  buildModel(): PlanReportModel;
  generate?: (model: PlanReportModel) => Promise<ArrayBuffer>;
  save?: (fileName: string, bytes: ArrayBuffer, mediaType: string) => Promise<boolean>;
}

/** The finalize step's "Export PDF"; a second call while one runs does nothing. */
export async function exportPlanPdf(host: PdfExportHost): Promise<void> {
  if (pdfExportStore.getState().mark === "export") return;
  const refused = host.blockReason();
  if (refused) {
    pdfExportStore.setState({ error: refused });
    return;
  }
  pdfExportStore.setState({ mark: "export", error: null });
  try {
    if (host.hasResultRows() && !host.hasBailoutResult()) {
      await (host.scenarioRunInFlight() ?? host.startScenarioRun());
      // A re-plan that started meanwhile would pair the old scenarios with new inputs.
      const reason = host.blockReason();
      if (reason) {
        pdfExportStore.setState({ error: reason });
        return;
      }
    }
    const model = host.buildModel();
    const bytes = await (host.generate ?? generatePlanPdf)(model);
    await (host.save ?? saveBinary)(pdfFileName(model.planName), bytes, "application/pdf");
  } catch {
    pdfExportStore.setState({ error: PDF_ERROR_TEXT });
  } finally {
    pdfExportStore.setState({ mark: null });
  }
}
