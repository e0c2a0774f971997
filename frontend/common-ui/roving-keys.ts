/** The index a roving-focus key moves to among `count` items (wrapping), or null for other keys. */
export function rovingIndex(key: string, current: number, count: number, orientation: "horizontal" | "both" = "both"): number | null {
  if (count === 0) return null;
  const next = orientation === "both" ? ["ArrowRight", "ArrowDown"] : ["ArrowRight"];
  const previous = orientation === "both" ? ["ArrowLeft", "ArrowUp"] : ["ArrowLeft"];
  if (next.includes(key)) return (current + 1 + count) % count;
  if (previous.includes(key)) return (current - 1 + count) % count;
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  return null;
}
