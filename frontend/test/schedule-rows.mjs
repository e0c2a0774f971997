// The engine's stop rows as a diver reads them in the Advanced schedule: a run of stop rows at one
// depth on one gas is one stop, from the row before it to its last row; depths and times rounded up
// to whole numbers. Suites compare a shown schedule with what benthorix-cli plan_dive prints.
export function engineStopRows(steps) {
  const rows = [];
  const up = (value) => String(Math.ceil(value - 1e-9) + 0);
  for (let i = 0; i < steps.length; i++) {
    const row = steps[i];
    if (row.stepType !== "Stop") continue;
    const previous = steps[i - 1];
    const continues = previous?.stepType === "Stop" && Math.abs(previous.depthM - row.depthM) < 0.01 && previous.gas === row.gas && previous.ppo2 === row.ppo2;
    if (continues) {
      rows[rows.length - 1].end = row.timeMin;
    } else {
      rows.push({ depth: row.depthM, start: previous.timeMin, end: row.timeMin, gas: `${row.mode === "CC" ? "CC" : "OC"} ${row.gas}` });
    }
  }
  return rows.map((row) => [up(row.depth), up(row.end - row.start), up(row.end), row.gas]);
}

/** The shown schedule's rows: each row's cell texts, without the rail and the warning cells. */
export const SCHEDULE_ROWS_SCRIPT = `Array.from(document.querySelectorAll(".review-panel .schedule-table tbody tr"), (row) =>
  Array.from(row.querySelectorAll("td:not(.table-rail):not(.table-warning-cell)"), (cell) => cell.textContent))`;
