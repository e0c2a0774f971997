// The plan's PDF: the cover, the numbered sections in their order, the scenario book with its
// dividers and pages, the finale and the footers. Rendered twice so index tables can name the pages
// their plans start on.
import type { PlanReportModel, ReportGroup, ReportPage, ReportPlanSection } from "./pdf-model";
import { sanitizePdfText } from "./pdf-text";
import { COLOURS, CONTENT_W, MARGIN, PAGE_W, PlanPdfWriter } from "./pdf-writer";

function cover(w: PlanPdfWriter, model: PlanReportModel): void {
  const doc = w.doc;
  w.rect(0, 0, PAGE_W, 134, COLOURS.cover);
  w.logo(MARGIN, 12.7, 8, COLOURS.coverText);
  w.micro(model.designation, PAGE_W - MARGIN, 17.5, { size: 6.4, colour: COLOURS.coverMeta, align: "right", spacing: 0.5, max: 110 });
  w.line(MARGIN, 25.5, PAGE_W - MARGIN, 25.5, COLOURS.coverLine, 0.3);
  const nameLines = w.wrap(model.planName.replace(/\n/g, " "), CONTENT_W, 25, true);
  let shown = nameLines.slice(0, 3);
  if (nameLines.length > 3) shown = [...shown.slice(0, 2), w.fit(`${shown[2]} ${nameLines[3]}`, CONTENT_W, 25, true)];
  w.font(25, true, COLOURS.coverText);
  shown.forEach((line, i) => w.text(line, MARGIN, 52 + i * 11.5));
  let y = 52 + (shown.length - 1) * 11.5 + 10;
  w.font(10, false, COLOURS.coverMeta);
  w.text(w.fit(model.metaLine, CONTENT_W, 10), MARGIN, y);
  y += 6;
  w.micro(model.algorithmLabel, MARGIN, y, { size: 6.8, colour: COLOURS.coverMeta, spacing: 0.6, max: CONTENT_W });
  const points = model.profile?.points.filter((p) => Number.isFinite(p.timeMin) && Number.isFinite(p.depthM)) ?? [];
  if (points.length >= 2) {
    const runtime = Math.max(points[points.length - 1].timeMin, 1e-6);
    const depth = Math.max(1.06 * Math.max(...points.map((p) => p.depthM)), 1e-6);
    const px = (t: number) => MARGIN + (t / runtime) * CONTENT_W;
    const py = (d: number) => 98 + (Math.max(0, d) / depth) * 29;
    const deltas: [number, number][] = [];
    let prev = { x: px(points[0].timeMin), y: py(points[0].depthM) };
    const start = prev;
    for (const p of points.slice(1)) {
      const next = { x: px(p.timeMin), y: py(p.depthM) };
      deltas.push([next.x - prev.x, next.y - prev.y]);
      prev = next;
    }
    doc.setFillColor(COLOURS.coverProfileFill);
    doc.lines([...deltas, [0, py(0) - prev.y], [start.x - prev.x, 0]], start.x, start.y, [1, 1], "F", true);
    doc.setDrawColor(COLOURS.coverProfile);
    doc.setLineWidth(0.6);
    doc.setLineJoin("round");
    doc.lines(deltas, start.x, start.y, [1, 1], "S", false);
    doc.setLineJoin("miter");
    w.line(MARGIN, 98, PAGE_W - MARGIN, 98, COLOURS.coverLine, 0.3);
  }
  w.y = 144;
  if (model.figures.length > 0) {
    w.figureStrip(model.figures);
    w.y += 8;
  }
  if (model.notes) {
    w.miniHeading("Notes");
    w.prose(model.notes, 8.6, COLOURS.text);
  }
  if (model.team) {
    w.miniHeading("Team");
    w.subHeading("Dive Team");
    w.table(model.team);
  }
  const closing = Math.max(w.y + 4, 272);
  if (closing <= 280 && w.doc.getNumberOfPages() === 1) {
    w.line(MARGIN, closing, PAGE_W - MARGIN, closing);
    w.micro(model.designation, MARGIN, closing + 4.5);
    w.micro(`Generated ${model.generatedAt}`, PAGE_W - MARGIN, closing + 4.5, { align: "right" });
  }
}

function divider(w: PlanPdfWriter, group: ReportGroup): void {
  w.label = `SECTION 0${w.section} · ${sanitizePdfText(group.title).toUpperCase()}`;
  w.newPage();
  w.record(group.id);
  w.y = 67;
  w.rect(MARGIN, w.y - 2.2, 7, 1.1, COLOURS.accent);
  w.micro(group.eyebrow, MARGIN + 9, w.y - 1, { size: 7, colour: COLOURS.accent, max: CONTENT_W - 9 });
  w.y += 10;
  w.font(24, true, COLOURS.title);
  w.text(w.fit(group.title, CONTENT_W, 24, true), MARGIN, w.y);
  w.y += 7;
  w.prose(group.summary, 9);
  if (group.findings.length > 0) {
    w.miniHeading("Read first");
    w.warnings(group.findings);
  }
  w.line(MARGIN, w.y, PAGE_W - MARGIN, w.y);
  w.y += 6;
  w.miniHeading("Plans in this group");
  w.table(group.index);
  w.label = w.baseLabel;
}

function scenarioPage(w: PlanPdfWriter, page: ReportPage): void {
  w.label = `SECTION 0${w.section} · ${sanitizePdfText(page.name).toUpperCase()}`;
  w.newPage();
  w.record(page.id);
  w.rect(MARGIN, w.y - 2.2, 7, 1.1, COLOURS.accent);
  w.micro(page.eyebrow, MARGIN + 9, w.y - 1, { size: 6.5, colour: COLOURS.accent, max: CONTENT_W - 9 });
  w.y += 7;
  w.font(14, true, COLOURS.title);
  w.text(w.fit(page.title, CONTENT_W, 14, true), MARGIN, w.y);
  w.y += 4;
  if (page.context) w.prose(page.context, 8);
  w.line(MARGIN, w.y, PAGE_W - MARGIN, w.y);
  w.y += 4;
  w.figureStrip(page.figures);
  w.y += 5;
  w.miniHeading("Warnings for this plan");
  if (page.warnings.length > 0) w.warnings(page.warnings, true);
  else w.prose("None.", 8);
  if (page.gas) {
    w.miniHeading("Gas required");
    w.table(page.gas, { width: 110 });
  }
  if (page.schedule) {
    w.miniHeading("Schedule");
    w.table(page.schedule, { width: 120, boxed: true });
  }
  w.label = w.baseLabel;
}

function planSection(w: PlanPdfWriter, section: ReportPlanSection): void {
  w.sectionStart(section.title);
  w.prose(section.intro);
  w.table(section.index);
  for (const group of section.groups) {
    divider(w, group);
    for (const page of group.pages) scenarioPage(w, page);
  }
}

function contingencies(w: PlanPdfWriter, model: PlanReportModel, inside: boolean): void {
  if (!model.contingencies) return;
  if (inside) {
    w.label = w.baseLabel;
    w.newPage();
  } else w.sectionStart("Contingency Plans");
  w.subHeading("Oxygen Failure");
  w.prose("What the dive becomes after the oxygen supply fails at each planned failure point. A spanned or bounded gas figure is the honest answer, not a midpoint.");
  w.table(model.contingencies);
}

function gasPlan(w: PlanPdfWriter, model: PlanReportModel): void {
  if (!model.gasPlan && !model.consumption && !model.ledger && !model.ccrGasPlan) return;
  w.sectionStart("Gas Plan");
  if (model.gasPlan) w.table(model.gasPlan);
  if (model.consumption) {
    w.subHeading("Gas Consumption");
    w.table(model.consumption, { width: 120 });
  }
  for (const entry of model.ledger ?? []) {
    w.label = w.baseLabel;
    w.newPage();
    w.subHeading(entry.title);
    w.table(entry.table);
  }
  if (model.ccrGasPlan) {
    if (model.ledger) {
      w.label = w.baseLabel;
      w.newPage();
    }
    w.subHeading("CCR Gas Plan");
    w.table(model.ccrGasPlan.table, { width: 140 });
    w.prose(model.ccrGasPlan.reserveNote, 7.4);
  }
}

function settings(w: PlanPdfWriter, model: PlanReportModel): void {
  const hasSettings = model.settingsGroups.length > 0;
  if (!hasSettings && !model.tissues && !model.hybrid && !model.gfSolver) return;
  w.sectionStart("Parameters & Settings");
  if (hasSettings) w.settingsColumns(model.settingsGroups);
  if (model.hybrid) {
    w.subHeading("Hybrid Frontier");
    w.keyValueGrid(model.hybrid);
  }
  if (model.gfSolver) {
    w.subHeading("GF Solver");
    w.keyValueGrid(model.gfSolver);
  }
  if (model.tissues && model.tissues.length > 0) w.tissueChart(model.tissues, model.tissueLimitLabel);
}

function finale(w: PlanPdfWriter, model: PlanReportModel): void {
  w.ensure(30);
  w.y += 4;
  w.doc.setFillColor(COLOURS.safety);
  w.doc.setDrawColor(COLOURS.rule);
  w.doc.setLineWidth(0.2);
  w.doc.roundedRect(MARGIN, w.y, CONTENT_W, 16, 2, 2, "FD");
  w.micro("Safety", MARGIN + 5, w.y + 5, { colour: COLOURS.warn });
  w.font(8.4, true, COLOURS.title);
  const lines = w.wrap("Verify this schedule against your dive computer and your training. This plan is not a substitute for training.", CONTENT_W - 10, 8.4, true);
  lines.slice(0, 2).forEach((line, i) => w.text(line, MARGIN + 5, w.y + 10 + i * 3.8));
  w.y += 21;
  w.font(6.8, false, COLOURS.label);
  w.text(w.fit(`Generated by Benthorix · ${model.generatedAt} · Plan date ${model.planDate}`, CONTENT_W, 6.8), MARGIN, w.y);
  w.y += 4;
}

function draw(model: PlanReportModel, pages: Readonly<Record<string, number>> | null): PlanPdfWriter {
  const w = new PlanPdfWriter(model.planName, pages);
  w.doc.setDocumentProperties({ title: sanitizePdfText(`${model.planName} - Benthorix dive plan`) });
  cover(w, model);
  if (model.profile || model.levels) {
    w.sectionStart("Dive Profile");
    if (model.profile) w.profileChart(model.profile, model.gasColors);
    if (model.levels) {
      w.subHeading("Levels");
      w.table(model.levels, { width: 120 });
    }
  }
  if (model.schedule) {
    w.sectionStart("Decompression Schedule");
    w.table(model.schedule);
    if (model.slate) {
      w.subHeading("Dive Slate");
      w.prose("The wet-notes view: level and stop rows only, whole numbers, ready for a slate.");
      w.table(model.slate, { width: 120, boxed: true });
    }
  }
  if (model.bailout) planSection(w, model.bailout);
  if (model.lossOfDeco) planSection(w, model.lossOfDeco);
  if (model.overruns) planSection(w, model.overruns);
  contingencies(w, model, model.overruns !== null);
  gasPlan(w, model);
  settings(w, model);
  const serious = model.warnings.filter((warning) => warning.severity !== "Info");
  const notes = model.warnings.filter((warning) => warning.severity === "Info");
  if (serious.length > 0) {
    w.sectionStart("Warnings");
    w.warnings(serious);
  }
  if (notes.length > 0) {
    w.sectionStart("Notes");
    w.warnings(notes);
  }
  if (w.doc.getNumberOfPages() === 1) {
    // Nothing but the cover: the finale goes on a page of its own so the cover stays clean.
    w.label = w.baseLabel = "";
    w.newPage();
  }
  finale(w, model);
  w.footers();
  return w;
}

/** The plan's PDF as bytes. */
export function renderPlanPdf(model: PlanReportModel): ArrayBuffer {
  const first = draw(model, null);
  const second = draw(model, { ...first.pageMap });
  return second.doc.output("arraybuffer");
}

