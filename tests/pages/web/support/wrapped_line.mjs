// A line one row and a part long printed into a session of `columns` columns: a run of letters one
// column short of the row, then what goes on from it, then a line of its own; the rows showing the two
// selected on the page and copied.
import { until } from "./browser.mjs";

// What goes on from the run of letters, as printf writes it and as it reads. A blank falls in the
// first row's last column (the server leaves trailing blanks out of a row); a wide character does not
// fit there and goes on to the next row, leaving the column empty.
export const GOES_ON = {
  afterBlank: { printf: " tail-of-the-line", text: " tail-of-the-line" },
  wide: { printf: "\\344\\270\\255\\346\\226\\207-tail", text: "\u4e2d\u6587-tail" },
};

// `rowSelector` finds the page's terminal rows; `type(command)` types into the session; `copy()` copies
// the page's selection and gives the copied text; `goesOn` is one of GOES_ON. Gives {text, printed}:
// what was copied and what the program printed.
export async function copyWrappedLine(page, { columns, rowSelector, type, copy, goesOn = GOES_ON.afterBlank }) {
  const start = "a".repeat(columns - 1);
  // The command line the shell echoes holds no such run of letters.
  await type(`{ head -c ${columns - 1} /dev/zero | tr '\\0' a; printf '${goesOn.printf}\\nnext line\\n'; }\r`);
  const select = () => page.evaluate(([selector, first, second]) => {
    const rows = [...document.querySelectorAll(selector)];
    const texts = rows.map((row) => row.textContent.replace(/\u00a0/g, " ").trim());
    const at = texts.findIndex((text, index) => text === first && texts[index + 1] === second &&
      texts[index + 2] === "next line");
    if (at < 0) return false;
    const range = document.createRange();
    range.setStart(rows[at], 0);
    range.setEnd(rows[at + 2], rows[at + 2].childNodes.length);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    return true;
  }, [rowSelector, start, goesOn.text.trim()]);
  // The phone page draws a terminal anew for each change, the shell's prompt after the output too, and
  // a selection made just before goes with the rows it was in: nothing is copied, and it is made again.
  const text = await until(async () => (await select()) && copy(), "the wrapped line's rows selected and copied");
  return { text, printed: `${start}${goesOn.text}\nnext line` };
}
