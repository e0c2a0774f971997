import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { PlanReportModel } from "./pdf-model";
import { answerPdfRequest } from "./pdf-worker";
import {
  base64Chunks,
  exportPlanPdf,
  generatePlanPdf,
  PDF_ERROR_TEXT,
  pdfExportStore,
  pdfFileName,
  saveBinary,
  type PdfExportHost,
  type PdfWorkerLike,
} from "./pdf-export";

const MODEL = { planName: "Reef dive" } as PlanReportModel;
const PAGE_BYTES = new Uint8Array([1, 2, 3]).buffer;

/** A worker that answers as its `behaviour` says. */
function fakeWorker(behaviour: "bytes" | "fail" | "error" | "silent"): { create: () => PdfWorkerLike; terminated: () => boolean } {
  let terminated = false;
  const create = () => {
    const worker: PdfWorkerLike = {
      onmessage: null,
      onerror: null,
      postMessage: () => {
        queueMicrotask(() => {
          if (behaviour === "bytes") worker.onmessage?.({ data: { ok: true, bytes: new Uint8Array([9, 9]).buffer } } as MessageEvent);
          if (behaviour === "fail") worker.onmessage?.({ data: { ok: false, error: "render broke" } } as MessageEvent);
          if (behaviour === "error") worker.onerror?.(new Event("error"));
        });
      },
      terminate: () => {
        terminated = true;
      },
    };
    return worker;
  };
  return { create, terminated: () => terminated };
}

describe("pdfFileName", () => {
  it.each([
    ["Wreck: A/B **", "Wreck AB - Benthorix.pdf"],
    ["   ", "Dive Plan - Benthorix.pdf"],
    ["Reef  dive", "Reef dive - Benthorix.pdf"],
    ['a\\b?c"d<e>f|g\u0007h\ti', "abcdefghi - Benthorix.pdf"],
    [null, "Dive Plan - Benthorix.pdf"],
  ])("%j gives %j", (name, file) => {
    expect(pdfFileName(name)).toBe(file);
  });
});

describe("saveBinary", () => {
  afterEach(() => {
    delete window.__BENTHORIX_IPC__;
  });

  it("sends the bytes to the desktop's save dialog as base64 built in 32 768-byte chunks", async () => {
    const bytes = new Uint8Array(100_000).map((_, i) => (i * 7919) % 256);
    expect(base64Chunks(bytes).chunks).toBe(4);
    const invoke = vi.fn(async () => true);
    window.__BENTHORIX_IPC__ = { invoke };
    expect(await saveBinary("Reef dive - Benthorix.pdf", bytes.buffer, "application/pdf")).toBe(true);
    const [command, args] = invoke.mock.calls[0] as unknown as [string, { defaultName: string; contentsBase64: string }];
    expect(command).toBe("save_binary_file");
    expect(args.defaultName).toBe("Reef dive - Benthorix.pdf");
    expect(Buffer.from(args.contentsBase64, "base64").equals(Buffer.from(bytes))).toBe(true);
  });

  it("reports a cancelled desktop dialog as false and downloads in a browser", async () => {
    window.__BENTHORIX_IPC__ = { invoke: async () => false };
    expect(await saveBinary("x.pdf", new Uint8Array([1]), "application/pdf")).toBe(false);
    delete window.__BENTHORIX_IPC__;
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => undefined);
    URL.createObjectURL = vi.fn(() => "blob:pdf");
    URL.revokeObjectURL = vi.fn();
    expect(await saveBinary("Reef dive - Benthorix.pdf", new Uint8Array([1]), "application/pdf")).toBe(true);
    expect(click).toHaveBeenCalledTimes(1);
    expect((click.mock.contexts[0] as HTMLAnchorElement).download).toBe("Reef dive - Benthorix.pdf");
    click.mockRestore();
  });
});

describe("generatePlanPdf", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("takes the worker's bytes and logs no fallback", async () => {
    const log = vi.fn();
    const worker = fakeWorker("bytes");
    const bytes = await generatePlanPdf(MODEL, { createWorker: worker.create, log, renderInPage: () => PAGE_BYTES });
    expect([...new Uint8Array(bytes)]).toEqual([9, 9]);
    expect(log).not.toHaveBeenCalled();
    expect(worker.terminated()).toBe(true);
  });

  it.each([
    ["fail", "PDF worker fallback: render broke"],
    ["error", "PDF worker fallback: PDF worker failed"],
  ] as const)("falls back to the page at once when the worker answers %s", async (behaviour, logged) => {
    const log = vi.fn();
    const worker = fakeWorker(behaviour);
    const bytes = await generatePlanPdf(MODEL, { createWorker: worker.create, log, renderInPage: () => PAGE_BYTES });
    expect(bytes).toBe(PAGE_BYTES);
    expect(log).toHaveBeenCalledWith(logged);
    expect(worker.terminated()).toBe(true);
  });

  it("falls back after 20 s when the worker never answers", async () => {
    const log = vi.fn();
    const worker = fakeWorker("silent");
    let result: ArrayBuffer | null = null;
    const pending = generatePlanPdf(MODEL, { createWorker: worker.create, log, renderInPage: () => PAGE_BYTES }).then((bytes) => (result = bytes));
    await vi.advanceTimersByTimeAsync(19_999);
    expect(result).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    await pending;
    expect(result).toBe(PAGE_BYTES);
    expect(log).toHaveBeenCalledWith("PDF worker fallback: PDF worker timed out");
    expect(worker.terminated()).toBe(true);
  });
});

describe("the worker entry", () => {
  it("answers a failure for a model it cannot render", () => {
    const reply = vi.fn();
    answerPdfRequest(null, reply);
    expect(reply.mock.calls[0][0]).toMatchObject({ ok: false });
    expect(typeof reply.mock.calls[0][0].error).toBe("string");
  });
});

describe("exportPlanPdf", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    pdfExportStore.setState({ mark: null, error: null });
  });
  afterEach(() => vi.useRealTimers());

  function host(overrides: Partial<PdfExportHost> = {}) {
    const saved: string[] = [];
    const models: PlanReportModel[] = [];
    let bailout = false;
    const value: PdfExportHost = {
      blockReason: () => null,
      hasResultRows: () => true,
      hasBailoutResult: () => bailout,
      scenarioRunInFlight: () => null,
      startScenarioRun: async () => {
        bailout = true;
      },
      buildModel: () => {
        const model = { ...MODEL, bailout: bailout ? { title: "Bailout Plans" } : null } as PlanReportModel;
        models.push(model);
        return model;
      },
      generate: async () => PAGE_BYTES,
      save: async (name) => {
        saved.push(name);
        return true;
      },
      ...overrides,
    };
    return { value, saved, models };
  }

  it("saves once when clicked twice, under the plan's file name", async () => {
    const { value, saved } = host();
    const first = exportPlanPdf(value);
    expect(pdfExportStore.getState().mark).toBe("export");
    const second = exportPlanPdf(value);
    await Promise.all([first, second]);
    expect(saved).toEqual(["Reef dive - Benthorix.pdf"]);
    expect(pdfExportStore.getState()).toEqual({ mark: null, error: null });
  });

  it("waits for the scenario run in flight, so the model holds its bailout section", async () => {
    let finish!: () => void;
    let bailout = false;
    const run = new Promise<void>((resolve) => (finish = resolve)).then(() => {
      bailout = true;
    });
    const { value, saved, models } = host({ scenarioRunInFlight: () => run, hasBailoutResult: () => bailout });
    value.buildModel = () => {
      const model = { ...MODEL, bailout: bailout ? { title: "Bailout Plans" } : null } as PlanReportModel;
      models.push(model);
      return model;
    };
    const pending = exportPlanPdf(value);
    await vi.advanceTimersByTimeAsync(5000);
    expect(saved).toEqual([]);
    finish();
    await pending;
    expect(models).toHaveLength(1);
    expect(models[0].bailout).not.toBeNull();
    expect(saved).toHaveLength(1);
  });

  it("refuses with the reason while a re-plan is pending, after a failed run, or when one starts during the wait", async () => {
    const pendingReplan = host({ blockReason: () => "Waiting for the plan to be recomputed." });
    await exportPlanPdf(pendingReplan.value);
    expect(pendingReplan.saved).toEqual([]);
    expect(pdfExportStore.getState().error).toBe("Waiting for the plan to be recomputed.");

    let reason: string | null = null;
    const replanDuringWait = host({
      blockReason: () => reason,
      startScenarioRun: async () => {
        reason = "The plan is being recomputed.";
      },
    });
    await exportPlanPdf(replanDuringWait.value);
    expect(replanDuringWait.saved).toEqual([]);
    expect(replanDuringWait.models).toEqual([]);
    expect(pdfExportStore.getState()).toEqual({ mark: null, error: "The plan is being recomputed." });
  });

  it("shows the one error line when rendering or saving fails, and nothing for a cancelled dialog", async () => {
    await exportPlanPdf(host({ generate: async () => Promise.reject(new Error("boom")) }).value);
    expect(pdfExportStore.getState()).toEqual({ mark: null, error: PDF_ERROR_TEXT });
    await exportPlanPdf(host({ save: async () => Promise.reject(new Error("disk full")) }).value);
    expect(pdfExportStore.getState().error).toBe(PDF_ERROR_TEXT);
    await exportPlanPdf(host({ save: async () => false }).value);
    expect(pdfExportStore.getState()).toEqual({ mark: null, error: null });
  });

  it("falls back to the page after a silent worker and still saves", async () => {
    const log = vi.fn();
    const worker = fakeWorker("silent");
    const { value, saved } = host({ generate: (model) => generatePlanPdf(model, { createWorker: worker.create, log, renderInPage: () => PAGE_BYTES }) });
    const pending = exportPlanPdf(value);
    await vi.advanceTimersByTimeAsync(20_000);
    await pending;
    expect(saved).toEqual(["Reef dive - Benthorix.pdf"]);
    expect(log).toHaveBeenCalledWith("PDF worker fallback: PDF worker timed out");
  });
});
