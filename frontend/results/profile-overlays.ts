// What the profile chart lays over its drawing as page elements, in plot pixels: the gas strip's
// hover card and the warning markers' hit areas, whose hover titles a drawing surface cannot give.
import type { GasBand, ProfileModel } from "./profile-model";
import { textBoxWidth } from "./profile-geometry";

export const MARKER_HIT_PX = 18;

/** The gas-strip band under a time (minutes), or -1; a switch time belongs to the band it ends. */
export function bandIndexAt(bands: readonly GasBand[], time: number): number {
  return bands.findIndex((band) => time >= band.fromMin && time <= band.toMin);
}

export interface BandCard {
  index: number;
  text: string;
  colour: string;
  /** Left edge (plot px), kept inside the visible part of the plot. */
  x: number;
  width: number;
}

/**
 * The card that names a hovered band in full, centred on the pointer at `pointerX` and kept inside
 * the view that starts at `scroll` and is `viewWidth` wide (all plot px). Null off every band.
 */
export function bandCard(model: Pick<ProfileModel, "bands" | "plot" | "durationMin">, pointerX: number, scroll: number, viewWidth: number): BandCard | null {
  const { plot, durationMin } = model;
  if (!(durationMin > 0) || pointerX < plot.left || pointerX > plot.left + plot.width) return null;
  const time = ((pointerX - plot.left) / plot.width) * durationMin;
  const index = bandIndexAt(model.bands, time);
  if (index < 0) return null;
  const band = model.bands[index];
  // The colour square and its gap come before the text.
  const width = textBoxWidth(band.fullLabel) + 20;
  const low = scroll + 4;
  const high = Math.max(low, scroll + viewWidth - width - 4);
  const x = Math.min(high, Math.max(low, pointerX - width / 2));
  return { index, text: band.fullLabel, colour: band.colour, x, width };
}

export interface MarkerHit {
  label: string;
  severity: "error" | "warning";
  x: number;
  y: number;
  size: number;
}

/** An 18 × 18 px hit area centred on each warning marker, titled with its label. */
export function markerHits(model: Pick<ProfileModel, "markers" | "x" | "y">): MarkerHit[] {
  return model.markers.map((marker) => ({
    label: marker.label,
    severity: marker.severity,
    x: model.x(marker.timeMin) - MARKER_HIT_PX / 2,
    y: model.y(marker.depth) - MARKER_HIT_PX / 2,
    size: MARKER_HIT_PX,
  }));
}

export interface StripLabel {
  index: number;
  text: string;
  colour: string;
  /** Left edge of the colour square (plot px). */
  x: number;
}

/**
 * Each gas band's label in the part of the band in view (from `scroll`, `viewWidth` wide, the first
 * `coveredPx` under the fixed depth axis): the full label when it fits, else the short one, else none.
 */
export function stripLabels(model: Pick<ProfileModel, "bands" | "x">, scroll: number, viewWidth: number, coveredPx = 0): StripLabel[] {
  const labels: StripLabel[] = [];
  model.bands.forEach((band, index) => {
    const from = Math.max(model.x(band.fromMin), scroll + coveredPx);
    const to = Math.min(model.x(band.toMin), scroll + viewWidth);
    const room = to - from - 22;
    const text = band.fullLabel.length * 6.6 <= room ? band.fullLabel : band.shortLabel.length * 6.6 <= room ? band.shortLabel : "";
    if (text) labels.push({ index, text, colour: band.colour, x: from + 6 });
  });
  return labels;
}
