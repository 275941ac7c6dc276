// What is typed or pasted into a desktop pane while text is selected in it, and what else the page still
// shows while a selection is held; the paging keys at the bottom of a shell's history; text that
// arrives in one insertion. The desktop page in a browser tab against the real gateway with real `sh`
// sessions; the tests read what the page sent and what the programs did.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";

import { DESKTOP, until } from "../support/browser.mjs";
import { dragScrollBar, numberedLinesDrawnInView } from "../support/numbered_lines.mjs";
import { pageTests } from "../support/page_tests.mjs";

const ACCOUNT = { id: "ada@example.com", password: "correct horse", name: "Ada" };
const setup = pageTests(DESKTOP);
let gateway;
let page;
let frames;
let problems;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "brovanthe-selection-"));

after(() => {
  fs.rmSync(scratch, { recursive: true, force: true });
});

// The gateway with a signed-in user, and the desktop page once its panes show `sessions` (made by
// `makeSessions`, given the gateway).
async function desktopWith(makeSessions) {
  gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
  const sessions = await makeSessions(gateway);
  ({ page, frames, problems } = await setup.newPage({ url: gateway.url("/desktop") }));
  for (const id of sessions) await until(() => page.locator(`.card[data-session-id="${id}"]`).count(), "the pane");
  return sessions;
}

const rowsOf = (id) => page.locator(`.terminal[data-focus="${id}"] .terminal-row`).evaluateAll(
  (rows) => rows.map((row) => row.textContent.trimEnd()));
const shows = (id, wanted, what) => until(async () => (await rowsOf(id)).includes(wanted), what ?? `the row "${wanted}"`);
const selectedText = () => page.evaluate(() => window.getSelection().toString());
// Every input the page sent, as [session, data, whether a paste].
const inputsSent = async () => (await frames.sent("input")).map((message) => [message.session_id, message.data, message.paste === true]);

// A click in the pane's head: its session takes the keys.
async function focusPane(id) {
  await page.locator(`.card[data-session-id="${id}"] .card-head .label`).click();
  await until(() => page.evaluate(() => document.activeElement && document.activeElement.id === "sink"), "the sink focused");
}

// Drags the mouse over the start of a row of the session's terminal, as a user selects text: the last
// row in view that holds `text`, or without it the middle one. Gives the text selected.
async function selectInView(id, text = null) {
  const box = await until(() => page.locator(`.terminal[data-focus="${id}"]`).evaluate((terminal, wanted) => {
    const view = terminal.getBoundingClientRect();
    const rows = [...terminal.querySelectorAll(".terminal-row")].filter((row) => {
      const box = row.getBoundingClientRect();
      return box.top >= view.top && box.bottom <= view.bottom && row.textContent.trim() !== "";
    });
    const row = wanted === null ? rows[Math.floor(rows.length / 2)] : rows.findLast((candidate) => candidate.textContent.includes(wanted));
    return row ? row.getBoundingClientRect().toJSON() : null;
  }, text), "the row to select");
  await page.mouse.move(box.x + 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + 20, box.y + box.height / 2, { steps: 4 });
  await page.mouse.move(box.x + 36, box.y + box.height / 2, { steps: 4 });
  await page.mouse.up();
  return until(selectedText, "the selection");
}

// A shell's pane with the keys, running a program that shows every byte it reads (an escape as ^[, a
// tab as ^I) after `before`, which the shell runs first; gives the session.
async function paneReadingBytes(before) {
  const [session] = await desktopWith(async (server) => [await server.createShell("sh")]);
  await focusPane(session);
  await page.keyboard.type(`${before}stty -echo -icanon; echo RE''ADY; cat -vT`);
  await page.keyboard.press("Enter");
  await shows(session, "READY", "the program reading");
  return session;
}

// A paste into the focused element as the keyboard gives it.
const pasteText = (text) => page.evaluate((pasted) => {
  const transfer = new DataTransfer();
  transfer.setData("text/plain", pasted);
  document.activeElement.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));
}, text);

describe("desktop page: keys over a selection", () => {
  test("a command half typed, text selected, then the rest typed: the shell runs the whole line", async () => {
    const [session] = await desktopWith(async (server) => [await server.createShell("sh", scratch)]);
    await focusPane(session);
    await page.keyboard.type("echo HALF > f1");
    await until(async () => (await rowsOf(session)).some((row) => row.endsWith("echo HALF > f1")), "the half command");
    await selectInView(session, "HALF");

    await page.keyboard.type("x");
    await page.keyboard.press("Enter");
    await until(() => fs.existsSync(path.join(scratch, "f1x")), "the file the whole line makes");
    assert.equal(fs.existsSync(path.join(scratch, "f1")), false, "the half line never ran");
    assert.deepEqual(await inputsSent(), [..."echo HALF > f1x\r"].map((key) => [session, key, false]));
    assert.deepEqual(problems, []);
  });

  test("each key or paste sent over a selection lets go of it, reaches the program in order and is drawn", async () => {
    const session = await paneReadingBytes("");
    const cases = [
      { name: "a printable key", keys: ["x"], sent: [["x", false]], row: "x" },
      { name: "Backspace", keys: ["Backspace"], sent: [["\x7f", false]], row: "^?" },
      { name: "an arrow", keys: ["ArrowLeft"], sent: [["\x1b[D", false]], row: "^[[D" },
      { name: "Tab", keys: ["Tab"], sent: [["\t", false]], row: "^I" },
      { name: "Ctrl and a letter", keys: ["Control+U"], sent: [["\x15", false]], row: "^U" },
      // A line end shows nothing of its own.
      { name: "Enter", keys: ["Enter"], sent: [["\r", false]] },
      { name: "a paste", paste: "pasted", sent: [["pasted", true]], row: "pasted" },
    ];
    for (const [index, c] of cases.entries()) {
      const mark = `k${index}:`;
      await page.keyboard.type(mark);
      await shows(session, mark, `${c.name}: the mark before it`);
      await selectInView(session, "READY");
      await frames.forget();
      if (c.paste) await pasteText(c.paste);
      for (const key of c.keys ?? []) await page.keyboard.press(key);
      if (c.row) await shows(session, mark + c.row, `${c.name}: drawn`);
      assert.deepEqual(await inputsSent(), c.sent.map(([data, paste]) => [session, data, paste]), c.name);
      assert.equal(await selectedText(), "", `${c.name}: the selection let go`);
      await page.keyboard.press("Enter");
    }
    assert.deepEqual(problems, []);
  });

  test("while a selection is held, the wheel, the scroll bar and Shift+Home draw the lines in view", async () => {
    const [session] = await desktopWith(async (server) => {
      const id = await server.createShell("seq");
      // Line n of the history reads n.
      await server.type(id, "seq 1 2000\r");
      return [id];
    });
    await until(() => numberedLinesDrawnInView(page, session), "the newest lines");
    const wheelUp = async (before) => {
      const box = await page.locator(`.terminal[data-focus="${session}"]`).boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      // Turned until the view is well above the lines drawn at first.
      await until(async () => {
        await page.mouse.wheel(0, -400);
        const seen = await numberedLinesDrawnInView(page, session);
        return seen && seen.firstLine < before - 200;
      }, "the wheel's lines");
    };
    const cases = [
      { name: "the wheel", act: wheelUp },
      { name: "the scroll bar", act: () => dragScrollBar(page, session, 0.5, 8) },
      { name: "Shift+Home", act: () => page.keyboard.press("Shift+Home"), firstLine: 0 },
    ];
    for (const c of cases) {
      const before = (await until(() => numberedLinesDrawnInView(page, session), `${c.name}: the lines before`)).firstLine;
      await selectInView(session);
      await c.act(before);
      let seen = null;
      await until(async () => {
        seen = await numberedLinesDrawnInView(page, session);
        if (!seen || seen.firstLine === before) return false;
        return c.firstLine === undefined || seen.firstLine === c.firstLine;
      }, `${c.name}: the lines in view drawn`).catch((error) => assert.fail(`${error.message}: ${JSON.stringify(seen)}`));
    }
    assert.deepEqual(await frames.sent("input"), [], "nothing typed");
    assert.deepEqual(problems, []);
  });

  test("while a selection is held, new and closed sessions and a lost connection show; the selection stays", async () => {
    const [held, closing] = await desktopWith(async (server) => {
      const id = await server.createShell("held");
      await server.type(id, "echo SE''LECT ME\r");
      return [id, await server.createShell("closing")];
    });
    await shows(held, "SELECT ME");
    const selected = await selectInView(held, "SELECT ME");
    const cards = () => page.locator(".card").evaluateAll((shown) => shown.map((card) => card.dataset.sessionId));

    const added = await gateway.createShell("added");
    await until(async () => (await cards()).includes(added), "the new session's pane");
    await gateway.request({ type: "close_session", session_id: closing });
    await until(async () => !(await cards()).includes(closing), "the closed session's pane gone");
    assert.equal(await selectedText(), selected, "the selection kept across the panes laid out anew");

    await gateway.stop();
    const pills = () => page.locator(".card .phase").allTextContents();
    await until(async () => (await pills()).every((pill) => pill === "未连接"), "the panes' pills");
    assert.equal(await page.locator("#connectionState").isVisible(), true);
    assert.equal(await selectedText(), selected, "the selection kept");
    assert.deepEqual(problems, []);
  });
});

// A shell's pane that has printed `lines` one below the other, its prompt shown after them; gives the
// session. The page may read and write the clipboard.
async function shellShowing(lines) {
  const [session] = await desktopWith(async (server) => {
    const id = await server.createShell("sh");
    // Split by quotes, so the command's own line does not read as its output.
    await server.type(id, `printf '%s\\n' ${lines.map((line) => `'${line.slice(0, 2)}''${line.slice(2)}'`).join(" ")}\r`);
    return [id];
  });
  await setup.allowClipboard(gateway);
  await until(async () => {
    const rows = await rowsOf(session);
    const last = rows.lastIndexOf(lines.at(-1));
    return last >= 0 && rows.slice(last + 1).some((row) => row !== "");
  }, "the lines and the prompt after them");
  return session;
}

// Drags the mouse from the start of the row reading `from` to `columns` cells into the row reading `to`.
// On a busy machine the rows may be drawn anew under the drag, which then selects nothing: the drag is
// made again, from where the rows are now.
async function selectRows(id, from, to, columns) {
  // Found and measured in one task: a row redrawn between the two is out of the page, with no box.
  const boxOf = (text) => until(() => page.evaluate(({ id, wanted }) => {
    const rows = [...document.querySelectorAll(`.terminal[data-focus="${id}"] .terminal-row`)];
    const row = rows.findLast((candidate) => candidate.textContent.trimEnd() === wanted);
    return row ? row.getBoundingClientRect().toJSON() : null;
  }, { id, wanted: text }), `the row "${text}"`);
  const cellWidth = await page.evaluate(() => DesktopTerminalRecords.terminalMetrics().cellWidth);
  for (let attempt = 0; attempt < 5; attempt += 1) {
    const start = await boxOf(from);
    const end = await boxOf(to);
    await page.mouse.move(start.x + 1, start.y + start.height / 2);
    await page.mouse.down();
    // Short of the cell's middle, so the end falls before it.
    await page.mouse.move(end.x + (columns + 0.2) * cellWidth, end.y + end.height / 2, { steps: 8 });
    await page.mouse.up();
    const text = await selectedText();
    if (text) return text;
  }
  return until(selectedText, "the selection");
}

// Chooses 复制 in the context menu of the session's terminal: the text copied, or null when the menu
// offers no Copy.
async function copyThroughMenu(id) {
  await page.evaluate(() => navigator.clipboard.writeText(""));
  const box = await page.locator(`.terminal[data-focus="${id}"]`).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button: "right" });
  await until(() => page.locator("#contextMenu.open").count(), "the context menu");
  if (await page.locator("#contextCopy").isDisabled()) {
    await page.keyboard.press("Escape");
    return null;
  }
  await page.locator("#contextCopy").click();
  return until(() => page.evaluate(() => navigator.clipboard.readText()), "the copied text");
}

// Prints numbered lines until the rows drawn end with `mark`, through the gateway as the program's
// output would come, not the page's keys: the pane follows them.
async function printPast(id, count, mark) {
  await gateway.type(id, `seq 1 ${count}; echo ${mark.slice(0, 2)}''${mark.slice(2)}\r`);
  await until(async () => (await rowsOf(id)).includes(mark), `the output down to ${mark}`);
}

// Whether a row reading `text` is drawn wholly in the view of the session's terminal.
const rowInView = (id, text) => page.locator(`.terminal[data-focus="${id}"]`).evaluate((terminal, wanted) => {
  const view = terminal.getBoundingClientRect();
  return [...terminal.querySelectorAll(".terminal-row")].some((row) => {
    const place = row.getBoundingClientRect();
    return row.textContent.trimEnd() === wanted && place.top >= view.top && place.bottom <= view.bottom;
  });
}, text);

// Turns the wheel over the session's terminal, up (-1) or down (1), until the row reading `text` is drawn
// in its view.
async function wheelUntilDrawn(id, direction, text) {
  const box = await page.locator(`.terminal[data-focus="${id}"]`).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await until(async () => {
    if (await rowInView(id, text)) return true;
    await page.mouse.wheel(0, direction * 400);
    return false;
  }, `the row "${text}" scrolled to`);
}

// The text the document shows selected, and the row its first end is in.
const drawnSelection = () => page.evaluate(() => {
  const selection = window.getSelection();
  const node = selection.rangeCount > 0 ? selection.getRangeAt(0).startContainer : null;
  const row = node && (node.nodeType === 1 ? node : node.parentElement).closest(".terminal-row");
  return { text: selection.toString(), row: row ? row.textContent.trimEnd() : null };
});

describe("desktop page: a selection held until it is let go", () => {
  test("output scrolls a selection into the scroll-back: it keeps its text for a copy and is drawn again scrolled back", async () => {
    const session = await shellShowing(["SELECT ME", "AND ME TOO"]);
    const selected = await selectRows(session, "SELECT ME", "AND ME TOO", 6);
    await page.keyboard.press("Control+C");
    const copied = await until(() => page.evaluate(() => navigator.clipboard.readText()), "the text copied in view");
    assert.equal(copied, "SELECT ME\nAND ME", "the two rows copied as selected");

    await printPast(session, 300, "DONE");
    assert.ok(!(await rowsOf(session)).includes("SELECT ME"), "the selected lines left the lines drawn");
    assert.equal(await copyThroughMenu(session), copied, "the selection copied whole with none of its lines drawn");

    // Older lines asked for on the scroll bar's way up must not take the view back to where they were
    // asked for.
    await dragScrollBar(page, session, 0, 8);
    await until(() => rowInView(session, "SELECT ME"), "the top of the history in view");
    await until(async () => {
      const drawn = await drawnSelection();
      return drawn.text === selected && drawn.row === "SELECT ME";
    }, "the selection drawn again on its lines").catch(async (error) => assert.fail(`${error.message}: ${JSON.stringify(await drawnSelection())}`));
    assert.equal(await copyThroughMenu(session), copied);
    assert.deepEqual(await frames.sent("input"), [], "nothing typed");
    assert.deepEqual(problems, []);
  });

  test("Ctrl+C copies while a selection is held, wherever output scrolled it, and the program reads nothing; " +
    "with none held the program reads ^C; Ctrl+Shift+C copies and Ctrl+Shift+V pastes", async () => {
    // ^C reaches the program as a byte rather than a signal.
    const session = await paneReadingBytes("stty -isig; ");
    await setup.allowClipboard(gateway);
    await page.keyboard.type("m:");
    await shows(session, "m:", "the mark typed");
    const selected = await selectInView(session, "READY");
    const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
    const copiedBy = async (key, what) => {
      await page.evaluate(() => navigator.clipboard.writeText(""));
      await page.keyboard.press(key);
      await until(async () => (await clipboard()) === selected, what);
    };
    await frames.forget();
    await copiedBy("Control+C", "the selection in view copied");
    assert.equal(await selectedText(), selected, "a copy keeps the selection");

    // Output scrolls the selection out of view: the same keys copy it.
    await gateway.type(session, "\r".repeat(120) + "out:");
    await shows(session, "out:", "the output below the selection");
    assert.ok(!(await rowInView(session, "READY")), "the selection out of view");
    await copiedBy("Control+C", "the selection scrolled away copied by Ctrl+C");
    await copiedBy("Control+Shift+C", "the selection scrolled away copied by Ctrl+Shift+C");
    assert.deepEqual(await inputsSent(), [], "the copies sent nothing");

    // A click lets go of it: Ctrl+C reaches the program; Ctrl+Shift+C copies nothing and sends nothing.
    const box = await page.locator(`.terminal[data-focus="${session}"]`).boundingBox();
    await page.mouse.click(box.x + box.width / 3, box.y + box.height / 2);
    await page.keyboard.press("Control+C");
    await shows(session, "out:^C", "Ctrl+C with no selection");
    await page.evaluate(() => navigator.clipboard.writeText("pas''ted"));
    await page.keyboard.press("Control+Shift+C");
    await page.keyboard.press("Control+Shift+V");
    await shows(session, "out:^Cpas''ted", "Ctrl+Shift+V's paste");
    assert.deepEqual(await inputsSent(), [[session, "\x03", false], [session, "pas''ted", true]]);
    assert.deepEqual(problems, []);
  });

  test("under a flood each copy, by Ctrl+C or the menu, gives the text drawn selected, and the menu keeps the selection",
    async () => {
    const [session] = await desktopWith(async (server) => [await server.createShell("sh")]);
    await setup.allowClipboard(gateway);
    await focusPane(session);
    // About two hundred numbered lines a second, far from filling the history in the test's time.
    await gateway.type(session, "i=1; while :; do seq -f 'flo''od %g' $i $((i+9)); i=$((i+10)); sleep 0.05; done\r");
    await until(async () => (await rowsOf(session)).some((row) => /^flood \d{3}$/.test(row)), "the flood");
    const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
    // The reader above the newest lines, the selection in view while the flood scrolls the pane: three
    // lines and the first cells of the fourth. The first of them is more than a screen above the newest
    // line seen, so that the view showing it has left the bottom: a reader there would follow the flood.
    const newest = Math.max(...(await rowsOf(session)).map((row) => Number(/^flood (\d+)$/.exec(row)?.[1] ?? 0)));
    const screen = await page.evaluate((id) => DesktopLinesInView.linesInView(id).lineCount, session);
    const first = newest - screen - 10;
    // On a busy machine the rows may move under the drag, or out of the lines drawn before the view
    // stops at the reader's place: what counts is the text drawn selected, once it is drawn.
    const drawnText = async () => (await drawnSelection()).text.replace(/ +\n/g, "\n");
    const selected = await until(async () => {
      await wheelUntilDrawn(session, -1, `flood ${first}`);
      await selectRows(session, `flood ${first}`, `flood ${first + 3}`, 7);
      const text = await drawnText();
      return /flood \d+\nflood \d+/.test(text) && text;
    }, "several lines of the flood drawn selected");
    for (const [index, way] of ["Control+C", "menu", "Control+C", "menu", "Control+Shift+C"].entries()) {
      await page.evaluate(() => navigator.clipboard.writeText(""));
      let copied;
      if (way === "menu") {
        copied = await copyThroughMenu(session);
      } else {
        await page.keyboard.press(way);
        copied = await until(clipboard, `copy ${index}: ${way}'s copy`);
      }
      assert.equal(copied, selected, `copy ${index}: ${way}`);
      // The flood's next draw puts the held selection back: one let go would never come back.
      await until(async () => (await drawnText()) === selected, `copy ${index}: the selection drawn after ${way}`);
    }
    assert.deepEqual(await frames.sent("input"), [], "nothing typed");
    assert.deepEqual(problems, []);
  });

  test("a click in the pane, a key typed, or its line rewritten by the program lets go of a selection, drawn or not", async () => {
    const session = await shellShowing(["SELECT ME"]);
    await printPast(session, 300, "PAST");
    const clickInPane = async () => {
      const box = await page.locator(`.terminal[data-focus="${session}"]`).boundingBox();
      await page.mouse.click(box.x + box.width / 3, box.y + box.height / 2);
    };
    const cases = [
      { name: "a click, the selection in view", act: clickInPane },
      { name: "a click, the selection scrolled away", scrollAway: true, act: clickInPane },
      { name: "a key typed, the selection scrolled away", scrollAway: true, act: () => page.keyboard.press("Enter") },
    ];
    for (const c of cases) {
      await wheelUntilDrawn(session, -1, "SELECT ME");
      await selectRows(session, "SELECT ME", "SELECT ME", 6);
      if (c.scrollAway) await wheelUntilDrawn(session, 1, "PAST");
      await c.act();
      // A key leaves the text for the menu's Copy; a press forgets it.
      if (c.act === clickInPane) assert.equal(await copyThroughMenu(session), null, `${c.name}: Copy offers nothing`);
      await wheelUntilDrawn(session, -1, "SELECT ME");
      assert.equal((await drawnSelection()).text, "", `${c.name}: nothing drawn selected`);
    }

    // The program writes over the selected line in place, the view at the newest lines. The line stands
    // clear of the view's edge, where a press would scroll the view.
    await page.keyboard.press("Shift+End");
    await gateway.type(session, "printf '\\033[H\\033[2J\\n\\n\\n\\n'; echo RE''WRITE ME\r");
    await until(async () => {
      const rows = await rowsOf(session);
      const at = rows.lastIndexOf("REWRITE ME");
      return at >= 0 && (rows[at + 1] ?? "") !== "" && (await rowInView(session, "REWRITE ME"));
    }, "the line and the prompt below it");
    assert.equal(await selectRows(session, "REWRITE ME", "REWRITE ME", 7), "REWRITE");
    await gateway.type(session, "printf '\\033[s\\033[5;1H\\033[2KWRI''TTEN\\033[u'\r");
    await shows(session, "WRITTEN", "the line rewritten");
    await until(async () => (await selectedText()) === "", "the selection gone with its text");
    await frames.forget();
    await page.keyboard.press("Control+C");
    await until(async () => (await frames.count("input")) > 0, "Ctrl+C sent");
    assert.deepEqual(await inputsSent(), [[session, "\x03", false]], "Ctrl+C reaches the shell: nothing is held");
    assert.deepEqual(problems, []);
  });
});

describe("desktop page: paging keys and insertions", () => {
  test("PageDown and Shift+End at the bottom of a shell's history send nothing, as PageUp and Shift+Home at the top",
    async () => {
    const [session] = await desktopWith(async (server) => [await server.createShell("sh")]);
    await until(async () => (await rowsOf(session)).some((row) => row !== ""), "the prompt");
    await focusPane(session);
    const transcriptAsks = [];
    page.on("requestfinished", (request) => {
      if (request.url().includes("/api/desktop/session-transcript/")) transcriptAsks.push(request.url());
    });
    // The whole history is in view: the view is at both of its ends. PageUp and Shift+Home ask for a
    // saved transcript first (the shell has none), each once it has the answer to the one before.
    for (const key of ["PageDown", "Shift+End", "PageUp", "Shift+Home"]) {
      const asked = transcriptAsks.length;
      await page.keyboard.press(key);
      if (key === "PageUp" || key === "Shift+Home") {
        await until(async () => transcriptAsks.length > asked && !(await page.evaluate(
          (id) => DesktopShownTranscript.sessionRecords().loadingSessionHistory.has(id), session)), `${key}: the transcript answered`);
      }
    }
    await page.keyboard.type("z");
    await until(async () => (await frames.count("input")) > 0, "the typed key");
    assert.deepEqual(await inputsSent(), [[session, "z", false]], "the paging keys sent nothing");
    assert.deepEqual(problems, []);
  });

  test("several lines inserted in one piece go as a paste, bracketed for a program that asked", async () => {
    const session = await paneReadingBytes("printf '\\033[?2004h'; ");
    // Each insertion as the sink meets it: an input method's text, a replacement, dropped text, a
    // composition's end.
    const insert = (inputType, text) => page.evaluate(([type, data]) => {
      const transfer = new DataTransfer();
      transfer.setData("text/plain", data);
      const withText = type === "insertFromDrop" ? { dataTransfer: transfer } : { data };
      document.getElementById("sink").dispatchEvent(new InputEvent("beforeinput",
        { inputType: type, ...withText, bubbles: true, cancelable: true }));
    }, [inputType, text]);
    const compose = (text) => page.evaluate((data) => {
      document.getElementById("sink").dispatchEvent(new CompositionEvent("compositionend", { data, bubbles: true }));
    }, text);
    const cases = [
      { name: "the keyboard's text", insert: (text) => page.keyboard.insertText(text) },
      { name: "a replacement", insert: (text) => insert("insertReplacementText", text) },
      { name: "dropped text", insert: (text) => insert("insertFromDrop", text) },
      { name: "a composition", insert: compose },
    ];
    for (const [index, c] of cases.entries()) {
      await frames.forget();
      await c.insert(`one${index}\ntwo${index}`);
      await c.insert(`single${index}`);
      await shows(session, `^[[200~one${index}`, `${c.name}: the paste's start`);
      await shows(session, `two${index}^[[201~single${index}`, `${c.name}: the paste's end, then the one line typed`);
      assert.deepEqual(await inputsSent(), [[session, `one${index}\ntwo${index}`, true], [session, `single${index}`, false]], c.name);
      await page.keyboard.press("Enter");
    }
    assert.deepEqual(problems, []);
  });
});
