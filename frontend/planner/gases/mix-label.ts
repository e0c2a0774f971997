// How a mix is named: the card's title and the wizard's automatic name.

/** "TMX {o2}/{he}", "Air", "O₂" or "Nitrox {o2}", percentages rounded. */
export function cardMixLabel(o2: number, he: number): string {
  const oxygen = Math.round(o2);
  const helium = Math.round(he);
  if (helium > 0) return `TMX ${oxygen}/${helium}`;
  if (oxygen === 21) return "Air";
  if (oxygen === 100) return "O₂";
  return `Nitrox ${oxygen}`;
}

/** The name a gas gets when none is typed: the card label, with "EAN{o2}" for nitrox. */
export function automaticMixName(o2: number, he: number): string {
  const label = cardMixLabel(o2, he);
  return label.startsWith("Nitrox ") ? `EAN${Math.round(o2)}` : label;
}

const NITROX_NAME = /^(?:ean|eanx|nitrox|nx)\s*(\d+)(?:\s*%)?$/i;
const FIGURES = /(\d+)\s*\/\s*(\d+)/;

/**
 * Whether a gas name only states its mix ("Trimix 18/45", "EAN50", "Air", "O₂"), so that a
 * changed composition must rename it rather than keep a name that now says another gas.
 */
export function nameStatesMix(name: string, o2: number, he: number): boolean {
  const trimmed = name.trim();
  if (trimmed === "") return false;
  const oxygen = Math.round(o2);
  const helium = Math.round(he);
  if (trimmed === cardMixLabel(o2, he) || trimmed === automaticMixName(o2, he)) return true;
  const figures = FIGURES.exec(trimmed);
  if (figures) return Number(figures[1]) === oxygen && Number(figures[2]) === helium;
  if (helium > 0) return false;
  const nitrox = NITROX_NAME.exec(trimmed);
  if (nitrox) return Number(nitrox[1]) === oxygen;
  const word = trimmed.toLowerCase();
  if (oxygen === 21) return word === "air";
  if (oxygen === 100) return word === "oxygen" || word === "o2" || word === "o₂";
  return false;
}

/** The name after a composition change: one that only stated the old mix states the new one. */
export function renamedForMix(name: string, from: { o2: number; he: number }, to: { o2: number; he: number }): string {
  if (from.o2 === to.o2 && from.he === to.he) return name;
  return nameStatesMix(name, from.o2, from.he) ? automaticMixName(to.o2, to.he) : name;
}
