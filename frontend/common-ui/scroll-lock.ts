// Page scroll lock shared by every open dialog: a counter, so that nested dialogs release the page
// only when the last one closes.
let holders = 0;
let savedOverflow = "";

/** Takes one hold on the page's scrolling; the first hides the body's overflow. */
export function lockScroll(): void {
  if (holders === 0) {
    savedOverflow = document.body.style.overflow;
    document.body.style.overflow = "hidden";
  }
  holders += 1;
}

/** Gives one hold back; the last restores the body's overflow. An unlock without a lock does nothing. */
export function unlockScroll(): void {
  if (holders === 0) return;
  holders -= 1;
  if (holders === 0) document.body.style.overflow = savedOverflow;
}

/** The number of holds, for tests and diagnostics. */
export function scrollLockHolders(): number {
  return holders;
}

export const scrollLock = { lock: lockScroll, unlock: unlockScroll, holders: scrollLockHolders };
