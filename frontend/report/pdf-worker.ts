// The PDF worker: renders the posted model and answers with the bytes (transferred) or the failure.
import { renderPlanPdf } from "./pdf-document";
import type { PlanReportModel } from "./pdf-model";

interface WorkerScope {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown, transfer?: Transferable[]): void;
}

/** Answers one request; kept apart from the worker's global so tests can call it. */
export function answerPdfRequest(data: unknown, reply: WorkerScope["postMessage"]): void {
  try {
    const bytes = renderPlanPdf(data as PlanReportModel);
    reply({ ok: true, bytes }, [bytes]);
  } catch (error) {
    reply({ ok: false, error: error instanceof Error ? error.message : String(error) });
  }
}

const scope = globalThis as unknown as WorkerScope & { document?: unknown };
if (typeof scope.document === "undefined") {
  scope.onmessage = (event: MessageEvent) => answerPdfRequest(event.data, (message, transfer) => scope.postMessage(message, transfer ?? []));
}
