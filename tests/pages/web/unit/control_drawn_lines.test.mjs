// A story's terminal drawn line by line, keeping the elements of lines drawn already
// (src/pages/web/control_drawn_lines.js), on a small stand-in of the DOM's nodes.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { keptLines, draw } = loadPageScripts(["control_drawn_lines.js"], ["ControlDrawnLines"]).ControlDrawnLines;

// An element's child list as the drawing uses it.
class FakeElement {
  constructor() {
    this.childNodes = [];
  }

  get firstChild() {
    return this.childNodes[0] ?? null;
  }

  insertBefore(node, before) {
    if (node.parent) node.remove();
    node.parent = this;
    const at = before === null ? this.childNodes.length : this.childNodes.indexOf(before);
    assert.ok(at >= 0, "inserted before a child");
    this.childNodes.splice(at, 0, node);
  }
}

class FakeNode {
  constructor(html) {
    this.html = html;
    this.parent = null;
  }

  get nextSibling() {
    const siblings = this.parent.childNodes;
    return siblings[siblings.indexOf(this) + 1] ?? null;
  }

  remove() {
    const siblings = this.parent.childNodes;
    siblings.splice(siblings.indexOf(this), 1);
    this.parent = null;
  }
}

const line = (text) => `<div class="line">${text}</div>`;

// Draws `htmls` in `element`, giving the markup parsed for it.
function drawCounting(element, htmls) {
  const parsed = [];
  draw(element, htmls, (html) => {
    parsed.push(html);
    return [...html.matchAll(/<div class="line">[^<]*<\/div>/g)].map((match) => new FakeNode(match[0]));
  });
  return parsed.join("");
}

describe("drawing a terminal's lines", () => {
  const first = ["a", "b", "c", "d"].map(line);
  const cases = [
    { name: "the same lines parse nothing", next: first, parsed: [] },
    { name: "output that scrolled two lines parses only the two new", next: [...first.slice(2), line("e"), line("f")],
      parsed: ["e", "f"] },
    { name: "a line changed in place parses that line", next: [first[0], line("B"), first[2], first[3]], parsed: ["B"] },
    { name: "lines that moved down are kept", next: [line("x"), ...first], parsed: ["x"] },
    { name: "lines in another order are kept", next: [first[3], first[1], first[0], first[2]], parsed: [] },
    { name: "lines of equal markup are each kept once", next: [first[0], first[0], first[0]], parsed: ["a", "a"] },
    { name: "fewer lines", next: [first[1]], parsed: [] },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const element = new FakeElement();
      drawCounting(element, first);
      const before = new Map(element.childNodes.map((node) => [node.html, node]));
      const parsed = drawCounting(element, c.next);
      assert.deepEqual(element.childNodes.map((node) => node.html), c.next);
      assert.equal(parsed, c.parsed.map(line).join(""));
      const kept = element.childNodes.filter((node) => before.get(node.html) === node).length;
      assert.equal(kept, c.next.length - c.parsed.length, "every line not parsed is an element drawn before");
      assert.ok(element.childNodes.every((node) => node.parent === element));
    });
  }

  test("what was there before the lines were drawn goes", () => {
    const element = new FakeElement();
    element.insertBefore(new FakeNode("no output"), null);
    assert.equal(drawCounting(element, first), first.join(""));
    assert.deepEqual(element.childNodes.map((node) => node.html), first);
  });
});

describe("keptLines", () => {
  test("gives each line the place of a drawn line of the same markup, each drawn line once", () => {
    assert.deepEqual(keptLines(["a", undefined, "b", "a"], ["a", "a", "a", "b", "c"]), [0, 3, -1, 2, -1]);
  });
});
