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
