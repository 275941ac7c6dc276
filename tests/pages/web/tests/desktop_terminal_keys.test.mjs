// Keys, the mouse and the cursor as a program in a desktop pane meets them: the bytes xterm would send,
// by the modes the program set, and the cursor drawn where the program has it. The desktop page in a
// browser tab against the real gateway with real shells, less and bash; the tests read the page's
// input frames and what the programs did with them.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";

import { artifactPath, DESKTOP, until } from "../support/browser.mjs";
import { numberedLinesDrawnInView } from "../support/numbered_lines.mjs";
import { pageTests } from "../support/page_tests.mjs";

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "brovanthe-keys-"));
const ACCOUNT = { id: "ada@example.com", password: "correct horse", name: "Ada" };
const setup = pageTests(DESKTOP);
let gateway;
let page;
let frames;
let problems;

after(() => {
  fs.rmSync(scratch, { recursive: true, force: true });
});

// The desktop page with one shell's pane, which takes the keys; gives the session.
async function focusedShell() {
  gateway = await setup.startGateway({ velmoraAccount: ACCOUNT, signedIn: true });
  const session = await gateway.createShell("sh");
  ({ page, frames, problems } = await setup.newPage({ url: gateway.url("/desktop") }));
  await page.locator(`.card[data-session-id="${session}"] .card-head .label`).click();
  await until(() => page.evaluate(() => document.activeElement && document.activeElement.id === "sink"), "the sink focused");
  return session;
}

const rowsOf = (id) => page.locator(`.terminal[data-focus="${id}"] .terminal-row`).evaluateAll(
  (rows) => rows.map((row) => row.textContent.trimEnd()));
const shows = (id, test, what) => until(async () => (await rowsOf(id)).some(test), what);
const inputsSent = async () => (await frames.sent("input")).map((message) => message.data);

// Runs a command line typed into the pane, as a user would, and waits for `ready` in a row.
async function run(id, command, ready) {
  await page.keyboard.type(command);
  await page.keyboard.press("Enter");
  await shows(id, ready, "the command under way");
}

// Waits until the page holds a snapshot of the session whose fields pass `test`: the page encodes
// the next key or click by it.
const pageKnows = (id, test, what) => until(() => page.evaluate(
  ([session, source]) => new Function("snapshot", `return ${source}`)(DesktopTerminalRecords.viewOf(session)),
  [id, test]), what);

// Presses a key and waits until its input frame has gone; gives the frame's bytes.
async function pressAndSend(key) {
  const before = (await inputsSent()).length;
  await page.keyboard.press(key);
  await until(async () => (await inputsSent()).length > before, `the bytes of ${key}`);
  return (await inputsSent()).slice(before).join("");
}

// A bash without start files, whose prompt is "K> ".
async function bashIn(id) {
  await run(id, "PS1='K> ' exec bash --norc --noprofile", (row) => row === "K>");
}

describe("desktop page: keys as xterm sends them", () => {
  test("less turns on application cursor keys: the arrows and End reach it in their ESC O forms and move it", async () => {
    const session = await focusedShell();
    await run(session, "seq 1 500 | less", (row) => row === ":");
    await pageKnows(session, "snapshot && snapshot.application_cursor_keys === true && snapshot.alternate_screen", "the mode");
    const firstRow = async () => (await rowsOf(session)).find((row) => row !== "");
    assert.equal(await firstRow(), "1");

    assert.equal(await pressAndSend("ArrowDown"), "\x1bOB");
    await until(async () => (await firstRow()) === "2", "less a line down");
    assert.equal(await pressAndSend("ArrowDown"), "\x1bOB");
    await until(async () => (await firstRow()) === "3", "less another line down");
    assert.equal(await pressAndSend("ArrowUp"), "\x1bOA");
    await until(async () => (await firstRow()) === "2", "less a line up");
    assert.equal(await pressAndSend("End"), "\x1bOF");
    await shows(session, (row) => row === "500", "less at the end");
    await shows(session, (row) => row.includes("(END)"), "less's end mark");

    await page.keyboard.press("q");
    await pageKnows(session, "snapshot && !snapshot.application_cursor_keys && !snapshot.alternate_screen", "the mode off");
    assert.equal(await pressAndSend("ArrowUp"), "\x1b[A");
    assert.deepEqual(problems, []);
  });

  test("Backspace erases in the terminal's own line editing: read gets ac from a, b, Backspace, c", async () => {
    const session = await focusedShell();
    await run(session, "read line; echo \"G${line}T\"", (row) => row.endsWith("T\""));
    await page.keyboard.type("ab");
    assert.equal(await pressAndSend("Backspace"), "\x7f");
    await page.keyboard.type("c");
    await page.keyboard.press("Enter");
    await shows(session, (row) => row === "GacT", "the line read");
    assert.deepEqual(problems, []);
  });

  test("a program gets the keys with modifiers, Alt as Escape and Shift+Tab; bash moves by words with them", async () => {
    const session = await focusedShell();
    await bashIn(session);
    await run(session, "stty raw -echo; echo RE''ADY; head -c 40 | cat -v; stty sane; echo; echo DO''NE",
      (row) => row === "READY");
    const cases = [
      ["Control+ArrowLeft", "\x1b[1;5D"],
      ["Alt+b", "\x1bb"],
      ["Alt+f", "\x1bf"],
      ["Shift+ArrowLeft", "\x1b[1;2D"],
      ["Control+Space", "\x00"],
      ["Control+]", "\x1d"],
      ["Shift+Tab", "\x1b[Z"],
      ["Insert", "\x1b[2~"],
      ["F1", "\x1bOP"],
      ["F5", "\x1b[15~"],
      ["Control+F12", "\x1b[24;5~"],
    ];
    for (const [key, bytes] of cases) assert.equal(await pressAndSend(key), bytes, key);
    await shows(session, (row) => row === "DONE", "the program to end");
    // Raw mode moves to the next row without going back to its start.
    const read = (await rowsOf(session)).map((row) => row.trim());
    assert.ok(read.includes("^[[1;5D^[b^[f^[[1;2D^@^]^[[Z^[[2~^[OP^[[15~^[[24;5~"));

    await page.keyboard.type("echo one two three");
    await page.keyboard.press("Control+ArrowLeft");
    await page.keyboard.press("Control+ArrowLeft");
    await page.keyboard.press("Alt+d");
    await page.keyboard.press("Enter");
    await shows(session, (row) => row === "one three", "the word deleted");
    assert.deepEqual(problems, []);
  });
});

// Runs a program in the pane that turns on the modes `on`, then stores the first `count` bytes it reads
// in raw mode, as the session received them, and turns them off; gives a function that waits for its end
// and gives the bytes. Each run says it is ready and done in words of its own.
let programsRun = 0;
async function storeBytesRead(id, { on, off, count }) {
  programsRun += 1;
  const file = path.join(scratch, `read-${programsRun}`);
  // A program of its own, not the shell's builtins: it has the terminal while it reads.
  await run(id, `sh -c "printf '${on}'; stty raw -echo; echo RE''ADY${programsRun}; head -c ${count} > ${file}; ` +
    `stty sane; printf '${off}'; echo DO''NE${programsRun}"`, (row) => row === `READY${programsRun}`);
  const done = `DONE${programsRun}`;
  return async () => {
    // Raw mode left the line without going back to its start.
    await shows(id, (row) => row.trim() === done, "the program to end");
    return fs.readFileSync(file, "latin1");
  };
}

// How far the session's view is above the bottom of its lines, in pixels.
const aboveBottom = (id) => page.evaluate((session) => {
  const terminal = DesktopTerminalRecords.terminalElement(session);
  return terminal.scrollHeight - terminal.clientHeight - terminal.scrollTop;
}, id);

describe("desktop page: the paging keys", () => {
  test("a program that pages its own view gets PageUp, PageDown, Home and End at once, in the order typed, " +
    "whatever lies above it; Shift+PageUp moves the view and sends nothing", async () => {
    const session = await focusedShell();
    await bashIn(session);
    const keys = ["PageUp", "a", "Home", "b", "End", "c", "PageDown"];
    const cases = [
      // Nothing above the view: nothing for the page to show first, nothing to ask the gateway for.
      { name: "a full-screen program with nothing above it", before: "clear", on: "\\033[?1049h", off: "\\033[?1049l",
        read: "\x1b[5~a\x1b[Hb\x1b[Fc\x1b[6~" },
      { name: "a full-screen program over a long history", before: "seq -f 'line %g' 1 200", on: "\\033[?1049h",
        off: "\\033[?1049l", read: "\x1b[5~a\x1b[Hb\x1b[Fc\x1b[6~" },
      { name: "a pager on the normal screen (less -X)", on: "\\033[?1h", off: "\\033[?1l",
        read: "\x1b[5~a\x1bOHb\x1bOFc\x1b[6~" },
      { name: "a program that asked for mouse reports", on: "\\033[?1000h", off: "\\033[?1000l",
        read: "\x1b[5~a\x1b[Hb\x1b[Fc\x1b[6~" },
    ];
    for (const c of cases) {
      if (c.before) await run(session, c.before, (row) => row === "K>");
      const bytesRead = await storeBytesRead(session, { on: c.on, off: c.off, count: c.read.length });
      await pageKnows(session, "snapshot && (snapshot.alternate_screen || snapshot.application_cursor_keys || " +
        "snapshot.mouse_reports === 1000)", `the mode of ${c.name}`);
      if (c.before !== "clear") {
        // The view moves once the lines above it are drawn.
        await until(async () => {
          await page.keyboard.press("Shift+PageUp");
          return (await aboveBottom(session)) > 100;
        }, `the view up over ${c.name}`);
      }
      for (const key of keys) await page.keyboard.press(key);
      assert.equal(await bytesRead(), c.read, c.name);
      await until(async () => (await aboveBottom(session)) <= 2, `the view back at the bottom after ${c.name}`);
    }
    assert.deepEqual(problems, []);
  });
});

describe("desktop page: Home and End at a shell's prompt", () => {
  // Each line editor started from the session's sh over a history whose line n reads n. `start`: the
  // lines typed; `body`, `first`, `last`: a line typed, then Home and `first`, End and `last`, that
  // prints HOME. zsh's line editor (Debian's zshrc) turns on application cursor keys at its prompt.
  const editors = [
    { name: "bash", start: ["PS1='K> ' exec bash --norc --noprofile"], prompt: "K>", atPrompt: true,
      home: "\x1b[H", end: "\x1b[F", body: "cho HO''M", first: "e", last: "E" },
    { name: "zsh", start: ["exec zsh", "PS1='Z> '"], prompt: "Z>", atPrompt: true, modes: "snapshot.application_cursor_keys",
      home: "\x1bOH", end: "\x1bOF", body: "cho HO''M", first: "e", last: "E" },
    { name: "python3", start: ["python3 -q"], prompt: ">>>", atPrompt: false,
      home: "\x1b[H", end: "\x1b[F", body: "rint('HO' + 'M", first: "p", last: "E')" },
  ];
  for (const editor of editors) {
    test(`${editor.name}: Home and End reach its line editor, ${editor.atPrompt ? "PageUp moves the view, " : ""}` +
      "Shift+Home and Shift+End move the view to the ends of the history", async () => {
      const session = await focusedShell();
      await run(session, "seq 1 300", (row) => row === "300");
      for (const line of editor.start.slice(0, -1)) {
        await page.keyboard.type(line);
        await page.keyboard.press("Enter");
      }
      if (editor.start.length > 1) await pageKnows(session, "snapshot && snapshot.at_shell_prompt === true && " +
        "snapshot.cursor.column > 0 && snapshot.application_cursor_keys", `${editor.name}'s prompt`);
      await run(session, editor.start.at(-1), (row) => row === editor.prompt);
      const where = editor.atPrompt ? "snapshot.at_shell_prompt === true" : "snapshot.at_shell_prompt !== true";
      await pageKnows(session, `snapshot && ${where} && ${editor.modes ?? "true"}`, `${editor.name} told apart`);

      await page.keyboard.type(editor.body);
      assert.equal(await pressAndSend("Home"), editor.home);
      await page.keyboard.type(editor.first);
      assert.equal(await pressAndSend("End"), editor.end);
      await page.keyboard.type(editor.last);
      await page.keyboard.press("Enter");
      await shows(session, (row) => row === "HOME", `what ${editor.name} made of the line`);
      assert.ok((await aboveBottom(session)) <= 2, "the view stays at the prompt");

      const sent = (await inputsSent()).length;
      if (editor.atPrompt) {
        await page.keyboard.press("PageUp");
        await until(async () => (await aboveBottom(session)) > 100, "PageUp's view");
      }
      await page.keyboard.press("Shift+Home");
      let seen = null;
      await until(async () => (seen = await numberedLinesDrawnInView(page, session))?.firstLine === 0,
        "the top of the history").catch((error) => assert.fail(`${error.message}: ${JSON.stringify(seen)}`));
      await page.screenshot({ path: artifactPath(`desktop_shift_home_${editor.name}.png`) });
      await page.keyboard.press("Shift+End");
      await until(async () => (await aboveBottom(session)) <= 2, "the bottom of the history");
      assert.equal((await inputsSent()).length, sent, "the view's keys sent nothing");
      assert.deepEqual(problems, []);
    });
  }

  test("vim over a long history gets Home, End and PageUp from the keys and writes what they made", async () => {
    const session = await focusedShell();
    await run(session, "seq 1 300", (row) => row === "300");
    const file = path.join(scratch, "vim-home-end.txt");
    await run(session, `vim -u NONE -N ${file}`, (row) => row.startsWith("~"));
    await pageKnows(session, "snapshot && snapshot.alternate_screen && snapshot.at_shell_prompt !== true", "vim's screen");
    await page.keyboard.type("ibc");
    await page.keyboard.press("Home");
    await page.keyboard.type("a");
    await page.keyboard.press("End");
    await page.keyboard.type("d");
    await page.keyboard.press("Escape");
    await page.keyboard.press("PageUp");
    await page.keyboard.type(":wq");
    await page.keyboard.press("Enter");
    await until(() => fs.existsSync(file) && fs.readFileSync(file, "utf8") === "abcd\n", "the line vim wrote");
    const sent = await inputsSent();
    assert.ok(sent.includes("\x1bOH") && sent.includes("\x1bOF") && sent.includes("\x1b[5~"), JSON.stringify(sent));
    assert.deepEqual(problems, []);
  });
});

describe("desktop page: keys as xterm sends them, in the keypad's modes", () => {
  test("Ctrl with the symbols, the keypad with modifiers and its 5, and Shift+Home and Shift+End reach a " +
    "full-screen program as xterm sends them", async () => {
    const session = await focusedShell();
    await bashIn(session);
    // Each key with what xterm sends for it (XTerm 379, metaSendsEscape on, modifyOtherKeys off), the
    // program in application cursor and keypad mode, NumLock off.
    const keys = [
      ["Control+-", "-"], ["Control+=", "="], ["Control+;", ";"], ["Control+'", "'"], ["Control+,", ","],
      ["Control+.", "."], ["Control+`", "\x00"], ["Control+Alt+-", "\x1b-"], ["Control+Alt+`", "\x1b\x00"],
      ["Control+Shift+!", "!"], ["Control+Shift+)", ")"], ["Control+Shift+:", ":"], ["Control+Shift+<", "<"],
      ["Control+Shift+{", "\x1b"], ["Control+Shift+}", "\x1d"], ["Control+Shift+|", "\x1c"], ["Control+Shift+~", "\x1e"],
      ["Shift+Home", "\x1b[1;2H"], ["Shift+End", "\x1b[1;2F"],
      ["Numpad5", "\x1bOE"], ["Shift+NumpadEnter", "\x1bO2M"], ["Control+NumpadEnter", "\x1bO5M"],
      ["Control+NumpadAdd", "\x1bO5k"], ["NumpadEnter", "\x1bOM"],
      ["Numpad0", "\x1b[2~"], ["NumpadDecimal", "\x1b[3~"], ["Numpad1", "\x1bOF"],
    ];
    const expected = keys.map(([, bytes]) => bytes).join("");
    const bytesRead = await storeBytesRead(session, {
      on: "\\033[?1049h\\033[?1h\\033=", off: "\\033>\\033[?1l\\033[?1049l", count: expected.length,
    });
    await pageKnows(session, "snapshot && snapshot.alternate_screen && snapshot.application_keypad && " +
      "snapshot.application_cursor_keys", "the modes");
    for (const [key] of keys) await page.keyboard.press(key);
    // The bytes read, cut as the keys' own: a row for each key.
    const read = await bytesRead();
    let at = 0;
    assert.deepEqual(keys.map(([key, bytes]) => [key, read.slice(at, (at += bytes.length))]), keys);
    assert.deepEqual(problems, []);
  });
});

describe("desktop page: the mouse and the cursor", () => {
  // The page's point over the middle of a screen cell of the session's pane.
  const cellPoint = (id, column, row) => page.evaluate(([session, x, y]) => {
    const terminal = DesktopTerminalRecords.terminalElement(session);
    const snapshot = DesktopTerminalRecords.viewOf(session);
    const box = terminal.querySelector(".terminal-text").getBoundingClientRect();
    const { cellWidth } = DesktopTerminalRecords.terminalMetrics();
    const rowHeight = DesktopTerminalRecords.rowHeightPx();
    const line = snapshot.total_lines - snapshot.rows + y;
    return { x: box.left + (x + 0.5) * cellWidth, y: box.top + (line + 0.5) * rowHeight };
  }, [id, column, row]);

  test("a click is reported at its cell to a program that asked; Shift with the mouse still selects", async () => {
    const session = await focusedShell();
    await bashIn(session);
    // The press ends at M and the release at m; each is printed without its Escape. The terminal reads
    // bytes as they come from before READY shows, so a click may come at once.
    await run(session, "stty -icanon -echo; printf '\\e[?1000h\\e[?1006h'; echo RE''ADY; IFS= read -r -d M press; " +
      "IFS= read -r -d m release; printf '\\e[?1000l\\e[?1006l'; stty sane; echo \"P${press#?}R${release#?}\"",
    (row) => row === "READY");
    await pageKnows(session, "snapshot && snapshot.mouse_reports === 1000 && snapshot.mouse_sgr === true", "the mode");
    const before = (await inputsSent()).length;
    const point = await cellPoint(session, 12, 5);
    await page.mouse.click(point.x, point.y);
    await shows(session, (row) => row === "P[<0;13;6R[<0;13;6", "the click the program read");
    assert.deepEqual((await inputsSent()).slice(before), ["\x1b[<0;13;6M", "\x1b[<0;13;6m"]);
    assert.equal(await page.evaluate(() => window.getSelection().toString()), "");

    // A program that asked for reports in the older form: Shift and the mouse select, and report nothing.
    await run(session, "printf '\\e[?1000h'; echo SH''IFT; read -r", (row) => row === "SHIFT");
    await pageKnows(session, "snapshot && snapshot.mouse_reports === 1000 && !snapshot.mouse_sgr", "the older form");
    const sent = (await inputsSent()).length;
    const from = await cellPoint(session, 0, 0);
    const to = await cellPoint(session, 6, 0);
    await page.keyboard.down("Shift");
    await page.mouse.move(from.x - 4, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 4 });
    await page.mouse.up();
    await page.keyboard.up("Shift");
    await until(async () => (await page.evaluate(() => window.getSelection().toString())).length > 0, "a selection");
    assert.equal((await inputsSent()).length, sent);
    assert.deepEqual(problems, []);
  });

  test("the cursor is drawn at the shell's cursor column, and not while the program hides it", async () => {
    const session = await focusedShell();
    await bashIn(session);
    await page.keyboard.type("echo abcdef");
    await shows(session, (row) => row === "K> echo abcdef", "the line typed");
    for (let i = 0; i < 3; i += 1) assert.equal(await pressAndSend("ArrowLeft"), "\x1b[D");
    // The cursor's cell is drawn in the terminal's colours swapped: {column, row text} of each such cell.
    const drawnCursors = () => page.evaluate((id) => {
      const terminal = DesktopTerminalRecords.terminalElement(id);
      const origin = terminal.querySelector(".terminal-text").getBoundingClientRect();
      const cellWidth = DesktopTerminalRecords.terminalMetrics().cellWidth;
      return [...terminal.querySelectorAll(".terminal-row")].flatMap((row) => [...row.children]
        .filter((cell) => getComputedStyle(cell).backgroundColor === "rgb(225, 232, 240)")
        .map((cell) => ({
          column: Math.round((cell.getBoundingClientRect().left - origin.left) / cellWidth),
          row: row.textContent.trimEnd(),
        })));
    }, session);
    // "K> echo abcdef" with the cursor three cells back from its end, on "d".
    await until(async () => (await drawnCursors())[0]?.column === 11, "the cursor on d");
    assert.deepEqual(await drawnCursors(), [{ column: 11, row: "K> echo abcdef" }]);

    // A cursor that moves alone replaces the row it is on and keeps every other row's element.
    const markRows = () => page.evaluate((id) => {
      for (const row of DesktopTerminalRecords.terminalElement(id).querySelectorAll(".terminal-row")) row.dataset.marked = "";
    }, session);
    const unmarkedRows = () => page.locator(`.terminal[data-focus="${session}"] .terminal-row:not([data-marked])`).evaluateAll(
      (rows) => rows.map((row) => row.textContent.trimEnd()));
    const rowCount = await page.locator(`.terminal[data-focus="${session}"] .terminal-row`).count();
    await markRows();
    assert.equal(await pressAndSend("ArrowLeft"), "\x1b[D");
    await until(async () => (await drawnCursors())[0]?.column === 10, "the cursor on c");
    assert.deepEqual(await unmarkedRows(), ["K> echo abcdef"], "only the cursor's row drawn anew");
    assert.equal(await page.locator(`.terminal[data-focus="${session}"] .terminal-row`).count(), rowCount);

    await page.keyboard.press("Control+e");
    await page.keyboard.press("Control+u");
    await run(session, "printf '\\e[?25l'", (row) => row === "K> printf '\\e[?25l'");
    await until(async () => (await drawnCursors()).length === 0, "the cursor hidden");
    await page.keyboard.type("printf '\\e[?25h'");
    await page.keyboard.press("Enter");
    await until(async () => (await drawnCursors()).some(({ column, row }) => column === 3 && row === "K>"),
      "the cursor back after the prompt");
    assert.deepEqual(problems, []);
  });
});
