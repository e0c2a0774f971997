import { describe, expect, it } from "vitest";

import {
  asSentence,
  formatDensity,
  formatDepth,
  formatFixed,
  formatFraction,
  formatGas,
  formatMinutesDown,
  formatMinutesUp,
  formatPercent,
  formatPressure,
  formatPressureWholeBar,
  formatTime,
  formatTrimmed,
  formatVolume,
  relativeTime,
} from "./format";

describe("number formats", () => {
  it.each([
    ["fixed 1", formatFixed(-0.04, 1), "0.0"],
    ["fixed 0", formatFixed(-0.4, 0), "0"],
    ["fixed -0", formatFixed(-0, 2), "0.00"],
    ["fixed negative", formatFixed(-0.06, 1), "-0.1"],
    ["fixed 2", formatFixed(1.005, 2), "1.00"],
    ["fixed NaN", formatFixed(NaN, 1), "-"],
    ["fixed null", formatFixed(null, 1), "-"],
    ["fixed undefined", formatFixed(undefined, 1), "-"],
    ["fixed inf", formatFixed(Infinity, 1), "-"],
    ["trimmed", formatTrimmed(1.5), "1.5"],
    ["trimmed default 2", formatTrimmed(1.23456), "1.23"],
    ["trimmed whole", formatTrimmed(2.0001), "2"],
    ["trimmed 10", formatTrimmed(10), "10"],
    ["trimmed -0", formatTrimmed(-0.001), "0"],
    ["trimmed 0 decimals", formatTrimmed(120, 0), "120"],
    ["trimmed NaN", formatTrimmed(NaN), "-"],
    ["depth", formatDepth(21.26), "21.3 m"],
    ["depth 0", formatDepth(21.6, 0), "22 m"],
    ["depth inf", formatDepth(Infinity), "∞"],
    ["depth -inf", formatDepth(-Infinity), "-"],
    ["depth -0", formatDepth(-0.01), "0.0 m"],
    ["depth feet", formatDepth(30, 1, "feet"), "9.1 m"],
    ["depth feet 0", formatDepth(100, 0, "feet"), "30 m"],
    ["depth missing", formatDepth(undefined), "-"],
    ["pressure", formatPressure(199.6), "200 bar"],
    ["pressure 2", formatPressure(1.4, 2), "1.40 bar"],
    ["pressure whole bar", formatPressureWholeBar(199.8), "199 bar"],
    ["pressure whole bar -0", formatPressureWholeBar(-0), "0 bar"],
    ["pressure NaN", formatPressure(NaN), "-"],
    ["volume", formatVolume(2399.5), "2400 L"],
    ["volume inf", formatVolume(Infinity), "-"],
    ["time", formatTime(41.6), "42 min"],
    ["minutes up", formatMinutesUp(41.2), "42"],
    ["minutes down", formatMinutesDown(41.8), "41"],
    ["minutes up -0", formatMinutesUp(-0.5), "0"],
    ["minutes null", formatMinutesDown(null), "-"],
    ["percent", formatPercent(32.4), "32%"],
    ["fraction", formatFraction(0.32), "32%"],
    ["fraction NaN", formatFraction(NaN), "-"],
    ["density", formatDensity(5.714), "5.71 g/L"],
    ["gas air", formatGas(21, 0), "21%"],
    ["gas trimix", formatGas(18, 45), "18/45"],
    ["gas nitrox", formatGas(32, null), "32%"],
    ["gas missing", formatGas(undefined, 10), "-"],
  ])("%s -> %s", (_, shown, expected) => {
    expect(shown).toBe(expected);
  });
});

describe("relativeTime", () => {
  const now = new Date(2026, 2, 20, 12, 0, 0).getTime();
  const ago = (ms: number) => now - ms;
  const minute = 60_000;
  const hour = 60 * minute;
  const day = 24 * hour;

  it.each([
    ["30 s", ago(30_000), "just now"],
    ["a moment ahead", ago(-5_000), "just now"],
    ["90 s", ago(90_000), "1m ago"],
    ["59 min", ago(59 * minute + 59_000), "59m ago"],
    ["60 min", ago(hour), "1h ago"],
    ["25 h", ago(25 * hour), "1d ago"],
    ["6 d 23 h", ago(6 * day + 23 * hour), "6d ago"],
    ["7 d", ago(7 * day), "13 Mar"],
    ["last year", new Date(2025, 8, 5, 10, 0).getTime(), "5 Sep 2025"],
    ["ISO text", new Date(2026, 0, 2, 9, 0).toISOString(), "2 Jan"],
    ["not a date", "yesterday-ish", ""],
    ["empty", "", ""],
  ])("%s", (_, when, expected) => {
    expect(relativeTime(when, now)).toBe(expected);
  });
});

describe("sentences", () => {
  it.each([
    ["air runs out before the end of the dive.", "Air runs out before the end of the dive."],
    ["18/45 is getting dense", "18/45 is getting dense"],
    ["Oxygen pressure past the ceiling", "Oxygen pressure past the ceiling"],
    ["", ""],
  ])("%s reads %s", (text, sentence) => {
    expect(asSentence(text)).toBe(sentence);
  });
});
