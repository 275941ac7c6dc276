// A line one row and a part long printed into a session of `columns` columns, with a blank in the last
// column of its first row (the server leaves trailing blanks out of a row), then a line of its own;
// the rows showing the two selected on the page and copied.
import { until } from "./browser.mjs";

// `rowSelector` finds the page's terminal rows; `type(command)` types into the session; `copy()` copies
// the page's selection and gives the copied text. Gives {text, printed}: what was copied and what the
// program printed.
export async function copyWrappedLine(page, { columns, rowSelector, type, copy }) {
  const start = "a".repeat(columns - 1);
  // The command line the shell echoes holds no such run of letters.
  await type(`{ head -c ${columns - 1} /dev/zero | tr '\\0' a; printf ' tail-of-the-line\\nnext line\\n'; }\r`);
  await until(() => page.evaluate(([selector, first]) => {
    const rows = [...document.querySelectorAll(selector)];
    const texts = rows.map((row) => row.textContent.replace(/\u00a0/g, " ").trim());
    const at = texts.findIndex((text, index) => text === first && texts[index + 1] === "tail-of-the-line" &&
      texts[index + 2] === "next line");
    if (at < 0) return false;
    const range = document.createRange();
    range.setStart(rows[at], 0);
    range.setEnd(rows[at + 2], rows[at + 2].childNodes.length);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    return true;
  }, [rowSelector, start]), "the wrapped line's rows selected");
  return { text: await copy(), printed: `${start} tail-of-the-line\nnext line` };
}
