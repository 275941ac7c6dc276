// How soon a key typed into a terminal drawn in a page shows, measured in the page itself: from the
// keydown (the event's own time, as the browser took the key) to the first moment a row of the terminal
// ends with the text typed so far. Read from the page, not polled from the caller, whose polls and round
// trips would count too.
import { until } from "./browser.mjs";

// The rows of a session's pane in the desktop page, as `keyEchoes` takes them.
export const desktopPaneRows = (sessionId) => ({ terminal: `.terminal[data-focus="${sessionId}"]`, row: ".terminal-row" });

function installEchoWatch({ terminal: terminalSelector, row: rowSelector }) {
  if (window.echoWatch) return;
  let expected = null;
  let pressedAt = 0;
  let drawnAt = 0;
  const terminal = () => document.querySelector(terminalSelector);
  addEventListener("keydown", (event) => { if (expected && !pressedAt) pressedAt = event.timeStamp; }, true);
  new MutationObserver((records) => {
    const shown = terminal();
    if (!pressedAt || drawnAt || !shown || !records.some((record) => shown.contains(record.target))) return;
    const rows = [...shown.querySelectorAll(rowSelector)];
    if (rows.some((row) => row.textContent.replace(/\u00a0/g, " ").trimEnd().endsWith(expected))) drawnAt = performance.now();
  }).observe(document.body, { childList: true, subtree: true, characterData: true });
  window.echoWatch = {
    expect(text) {
      expected = text;
      pressedAt = 0;
      drawnAt = 0;
    },
    // Milliseconds from the key to its echo, once drawn.
    echo: () => drawnAt && drawnAt - pressedAt,
  };
}

// Types `count` letters x, one at a time, into the terminal that has the keys, whose line is to be
// empty; gives each letter's echo in milliseconds. `rows` names the terminal and its rows by their
// selectors ({terminal, row}; desktopPaneRows for a desktop pane). The line typed is left for the
// caller to erase. A page measures one terminal's echoes.
export async function keyEchoes(page, rows, count) {
  await page.evaluate(installEchoWatch, rows);
  const echoes = [];
  let typed = "";
  for (let key = 0; key < count; key += 1) {
    typed += "x";
    await page.evaluate((text) => window.echoWatch.expect(text), typed);
    await page.keyboard.press("x");
    echoes.push(await until(() => page.evaluate(() => window.echoWatch.echo()), "the echo"));
  }
  return echoes;
}
