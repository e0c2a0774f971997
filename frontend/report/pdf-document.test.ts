// @vitest-environment node
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";

import type { CcrBailoutResult, PlanResult, PlannedGas } from "../planner/engine-types";
import type { PlanGasMix, UseType } from "../planner/plan-model";
import { toChartStep } from "../results/chart-step";
import { capturedAnswer } from "../test/engine-answers";
import { writeScreenshot } from "../test/screenshots.mjs";
import { renderPlanPdf } from "./pdf-document";
import { planReportModel, type PlanReportModel, type ReportTable } from "./pdf-model";
import { sanitizePdfText } from "./pdf-text";
import { columnWidths, profileSteps } from "./pdf-writer";

const work = mkdtempSync(join(tmpdir(), "benthorix-pdf-"));
afterAll(() => { if (!process.env.KEEP_PDF) rmSync(work, { recursive: true, force: true }); else console.log(work); });

const USE: Record<string, UseType> = { OcBailout: "OC Bailout", CcrDiluent: "Onboard Diluent", CcrOxygen: "CCR Oxygen" } as Record<string, UseType>;

/** The compartments at surfacing of an engine plan that was asked for its tissues. */
function tissuesAtSurfacing() {
  const rows = (capturedAnswer("plan_dive.golden_rebreather").data as PlanResult).steps;
  const last = [...rows].reverse().find((row) => row.tissues && row.tissues.length > 0)!;
  return last.tissues!.map(({ compartment, halfTimeMin, saturationPercent }) => ({ compartment, halfTimeMin, saturationPercent }));
}

function rebreatherModel(planName = "Wreck of the Deep 80"): PlanReportModel {
  const answer = capturedAnswer("plan_ccr_bailout.pdf_ccr_unbreathable");
  const gases = (answer.args as { input: { gases: PlannedGas[] } }).input.gases;
  const colours = ["#4a9eca", "#64c88c", "#d4b832", "#64c88c"];
  const mixes: PlanGasMix[] = gases.map((gas, index) => ({
    id: index + 1,
    name: "",
    o2: gas.o2Percent,
    he: gas.hePercent,
    color: colours[index],
    useType: USE[gas.useType] ?? ("Bottom Gas" as UseType),
    cylinders: { sizeL: gas.tankSizeL ?? undefined, count: 1, workingPressureBar: gas.workingPressureBar ?? undefined, mount: "back" },
  }));
  const plan = capturedAnswer("plan_dive.pdf_ccr_unbreathable").data as PlanResult;
  const model = planReportModel(
    {
      meta: { name: planName, date: "2026-12-20", time: "08:30", location: "Scapa Flow", notes: "Line one\nLine two with O₂ ≤ 1.3 and a tab\there 🐟" },
      levels: [{ depthM: 80, bottomTimeMin: 20, label: "Wreck" }],
      mixes,
      algorithm: "buhlmann",
      steps: plan.steps.map(toChartStep),
      rows: plan.steps,
      summary: plan.summary,
      bailoutResult: answer.data as CcrBailoutResult,
      planWarnings: plan.warnings,
      storeWarnings: ["The plan's inputs changed after it was computed"],
      designation: "Dive Plan · Draft",
      algorithmLabel: "Buhlmann GF 30/80",
      settingsGroups: [
        { title: "Decompression", rows: [{ label: "Gradient factors", value: "30/80" }, { label: "Last stop", value: "3 m" }] },
        { title: "Rebreather", rows: [{ label: "Setpoint", value: "1.3 bar" }] },
      ],
      generatedAt: new Date(Date.UTC(2026, 11, 17, 11, 40)),
    },
    { firstName: "Ann", lastName: "Diver", email: "ann@example.org" },
    null,
  );
  return { ...model, tissues: tissuesAtSurfacing() };
}

interface Rendered {
  file: string;
  pages: string[];
}

function render(model: PlanReportModel, name: string): Rendered {
  const file = join(work, `${name}.pdf`);
  writeFileSync(file, Buffer.from(renderPlanPdf(model)));
  const count = Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [file], { encoding: "utf8" }))![1]);
  const pages: string[] = [];
  for (let page = 1; page <= count; page++) {
    pages.push(execFileSync("pdftotext", ["-layout", "-f", String(page), "-l", String(page), file, "-"], { encoding: "utf8" }));
  }
  return { file, pages };
}

/** The page (1-based) whose text matches. */
const pageOf = (rendered: Rendered, pattern: RegExp): number => rendered.pages.findIndex((text) => pattern.test(text)) + 1;

describe("text the built-in font can print", () => {
  it.each([
    ["O₂", "O2"],
    ["ppO₂ ≤ 1.6 and ≥ 0.16", "ppO2 <= 1.6 and >= 0.16"],
    ["x² → y", "x2 - y"],
    ["Δt λ", "dt lambda"],
    ["3\u00a0m\u2009·\u202fx", "3 m · x"],
    ["1⁄2 −3", "1/2 -3"],
    ["fish 🐟 here", "fish  here"],
    ["a\tb\u0085c", "a b c"],
    ["bell\u0007 and \u009b", "bell and "],
    ["“quoted” – … • € ™ é", "“quoted” – … • € ™ é"],
    ["漢字", ""],
  ])("%j prints as %j", (input, output) => {
    expect(sanitizePdfText(input)).toBe(output);
  });

  it("keeps a line feed only in prose", () => {
    expect(sanitizePdfText("line one\nline two", true)).toBe("line one\nline two");
    expect(sanitizePdfText("line one\r\nline two")).toBe("line one line two");
  });
});

describe("layout rules", () => {
  it("covers short columns from the slack of others and keeps the table width", () => {
    const widths = columnWidths(100, [30, 30, 10, 10], [1, 1, 1, 1]);
    expect(widths).toEqual([30, 30, 20, 20]);
    // More shortfall than slack: the short columns share the slack there is.
    const tight = columnWidths(100, [40, 40, 20, 20], [1, 1, 1, 1]);
    expect(tight.reduce((sum, w) => sum + w, 0)).toBeCloseTo(100, 9);
    expect(tight[0]).toBeCloseTo(30, 9);
    expect(tight[2]).toBeCloseTo(20, 9);
    // Nothing short: the flex shares stand.
    expect(columnWidths(90, [5, 5, 5], [1, 2, 3])).toEqual([15, 30, 45]);
  });

  it("chooses the profile's time and depth steps", () => {
    expect(profileSteps(75, 60)).toEqual({ timeStep: 10, timeAxis: 80, depthStep: 10, depthAxis: 70 });
    expect(profileSteps(12, 9)).toEqual({ timeStep: 2, timeAxis: 12, depthStep: 2, depthAxis: 10 });
    expect(profileSteps(2000, 400).timeStep).toBe(120);
    expect(profileSteps(Number.NaN, Number.NaN)).toEqual({ timeStep: 2, timeAxis: 2, depthStep: 2, depthAxis: 2 });
  });
});

// Whole documents are rendered here: on a loaded machine one takes well past the default limit.
describe("renderPlanPdf", { timeout: 90_000 }, () => {
  it("renders the rebreather plan with its cover, numbered sections, page references and footers", () => {
    const model = rebreatherModel();
    const rendered = render(model, "rebreather");
    const n = rendered.pages.length;
    expect(n).toBeGreaterThan(5);
    const info = execFileSync("pdfinfo", [rendered.file], { encoding: "utf8" });
    expect(info).toMatch(/Title:\s+Wreck of the Deep 80 - Benthorix dive plan/);

    const cover = rendered.pages[0];
    expect(cover).toContain("Wreck of the Deep 80");
    expect(cover).toContain("DIVE PLAN · DRAFT");
    expect(cover).not.toMatch(/SECTION 0\d/);
    expect(cover).not.toMatch(/PAGE \d+ OF/);
    // The notes keep their lines; what cannot print is gone.
    expect(cover).toMatch(/Line one\s*\n\s*Line two with O2 <= 1.3 and a tab here/);
    rendered.pages.slice(1).forEach((text, i) => expect(text).toContain(`PAGE ${i + 2} OF ${n}`));

    // Sections in document order, numbered from 01.
    const starts: string[] = [];
    for (const text of rendered.pages) {
      for (const match of text.matchAll(/SECTION (0\d) · ([A-Z &-]+?)(?:\s{2,}|\n|$)/g)) {
        const entry = `${match[1]} ${match[2].trim()}`;
        if (!starts.includes(entry) && /^0\d (DIVE PROFILE|DECOMPRESSION SCHEDULE|BAILOUT PLANS|GAS PLAN|PARAMETERS & SETTINGS|WARNINGS|NOTES)$/.test(entry)) starts.push(entry);
      }
    }
    expect(starts).toEqual(["01 DIVE PROFILE", "02 DECOMPRESSION SCHEDULE", "03 BAILOUT PLANS", "04 GAS PLAN", "05 PARAMETERS & SETTINGS", "06 WARNINGS"]);
    expect(rendered.pages[pageOf(rendered, /SECTION 06 · WARNINGS/) - 1]).toContain("The plan's inputs changed after it was computed");

    // The index tables precede the pages they point at and show where they start.
    const divider = pageOf(rendered, /BAIL POINT 1 OF 1/);
    const scenario = pageOf(rendered, /LOOP FAILS AT 80 M · PLAN 1 OF 1/);
    expect(divider).toBeGreaterThan(1);
    expect(scenario).toBe(divider + 1);
    expect(rendered.pages[scenario - 1]).toContain("Not a bailout: loop held to 21 m");
    const indexPages = rendered.pages
      .map((text, i) => ({ text, page: i + 1 }))
      .filter(({ text }) => /Loop fails at 80 m:/.test(text) && /80 m, 24 min/.test(text));
    expect(indexPages.map(({ page }) => page)).toEqual([divider - 1, divider].filter((page, i, all) => all.indexOf(page) === i));
    for (const { text } of indexPages) {
      const row = text.split("\n").find((line) => /80 m, 24 min/.test(line))!;
      expect(row.trim().endsWith(` ${scenario}`)).toBe(true);
    }
    expect(rendered.pages[divider - 1]).toContain("No bailout from 80 m.");
    expect(rendered.pages[divider - 1]).toContain("Plans for a lost cylinder are left out here");
    expect(rendered.pages[n - 1]).toContain("Verify this schedule against your dive computer and your training.");
    const tissueText = rendered.pages.find((text) => text.includes("Tissue Saturation at Surfacing"))!;
    expect(tissueText).toMatch(/C1 · \d+ MIN/);
    expect(tissueText).toContain("% of M-value limit");

    // Screenshots of the pages a diver reads, and no ink outside the side margins after the cover.
    const png = join(work, "page");
    execFileSync("pdftoppm", ["-png", "-r", "70", rendered.file, png]);
    const files = readdirSync(work).filter((file) => file.startsWith("page") && file.endsWith(".png")).sort();
    const shot = (label: string, page: number) => {
      const file = files.find((entry) => Number(/-(\d+)\.png$/.exec(entry)![1]) === page)!;
      writeScreenshot(`pdf report ${label}`, readFileSync(join(work, file)));
    };
    shot("cover", 1);
    shot("schedule", pageOf(rendered, /SECTION 02 · DECOMPRESSION SCHEDULE/));
    shot("bail point divider", divider);
    shot("bailout scenario page", scenario);
    const tissuePage = pageOf(rendered, /Tissue Saturation at Surfacing/);
    shot("tissue chart", tissuePage);

    execFileSync("pdftoppm", ["-gray", "-r", "40", "-f", "2", rendered.file, join(work, "ink")]);
    const margin = Math.floor((16 / 25.4) * 40) - 1;
    for (const file of readdirSync(work).filter((entry) => entry.startsWith("ink"))) {
      const bytes = readFileSync(join(work, file));
      const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(bytes.subarray(0, 40).toString("latin1"))!;
      const [width, height] = [Number(header[1]), Number(header[2])];
      const pixels = bytes.subarray(header[0].length);
      let stray = 0;
      for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
          if ((x < margin || x >= width - margin) && pixels[y * width + x] < 235) stray++;
        }
      }
      if (stray > 0) {
        const at: string[] = [];
        for (let y = 0; y < height && at.length < 5; y++) for (let x = 0; x < width; x++) if ((x < margin || x >= width - margin) && pixels[y * width + x] < 235) at.push(`${x},${y}`);
        expect(at, file).toEqual([]);
      }
    }
  });

  it("cuts a long plan name after three cover lines", () => {
    const name = "The very long expedition plan to the far wreck beyond the northern reef wall and back again with every stage bottle we own and the spare scooter too";
    const rendered = render(rebreatherModel(name), "long-name");
    const lines = rendered.pages[0].split("\n").filter((line) => /The very|expedition|wreck|reef|stage/.test(line) && !/Generated/.test(line));
    expect(lines.length).toBeLessThanOrEqual(3);
    expect(rendered.pages[0]).toContain("…");
    expect(rendered.pages[0]).not.toContain("bottle we own");
  });

  it("breaks a 60-row schedule over pages with the header repeated", () => {
    const model = rebreatherModel();
    const schedule: ReportTable = {
      columns: model.schedule!.columns,
      rows: Array.from({ length: 60 }, (_, i) => ({
        kind: i % 3 === 0 ? ("stop" as const) : undefined,
        cells: model.schedule!.columns.map((_, c) => ({ text: c === 1 ? `Row ${i + 1}` : String(i) })),
      })).map((row) => (row.kind ? row : { cells: row.cells })),
    };
    const rendered = render({ ...model, schedule }, "long-schedule");
    const withRows = rendered.pages.filter((text) => /Row \d+/.test(text));
    expect(withRows.length).toBeGreaterThanOrEqual(2);
    for (const text of withRows) expect(text).toMatch(/DEPTH\s+PHASE\s+TIME\s+RUNTIME/);
    expect(withRows.join("\n")).toContain("Row 60");
  });

  it("renders only the cover, the sections with data, the finale and the footers", () => {
    const bare: PlanReportModel = {
      ...rebreatherModel(),
      profile: null,
      levels: null,
      schedule: null,
      slate: null,
      bailout: null,
      lossOfDeco: null,
      overruns: null,
      contingencies: null,
      consumption: null,
      ledger: null,
      ccrGasPlan: null,
      settingsGroups: [],
      hybrid: null,
      gfSolver: null,
      tissues: null,
      warnings: [],
    };
    const rendered = render(bare, "bare");
    expect(rendered.pages).toHaveLength(2);
    expect(rendered.pages[1]).toContain("SECTION 01 · GAS PLAN");
    expect(rendered.pages[1]).toContain("Verify this schedule");
    expect(rendered.pages[1]).toContain("PAGE 2 OF 2");
    const nothing = render({ ...bare, gasPlan: null, figures: [{ label: "Max Depth", value: "NaN", unit: "m" }] }, "nothing");
    expect(nothing.pages).toHaveLength(2);
    expect(nothing.pages[1]).toContain("Verify this schedule");
  });
});
