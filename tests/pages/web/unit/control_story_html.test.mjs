// A story of the control page as markup (src/pages/web/control_story_html.js): what it shows of its
// session, and the server's texts as text.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { storyHtml, storyKey } = loadPageScripts(
  ["terminal_texts.js", "terminal_escape_html.js", "control_story_html.js"], ["ControlStoryHtml"],
  { window: { __VELMORA_LOCALE: "zh", __VELMORA_TEXTS: { zh: { programEnded: "断开", storyActive: "当前窗口", storySwipeIn: "滑动进入" } } } },
).ControlStoryHtml;

const HOSTILE = "<img src=x onerror=alert(1)>";
const ESCAPED = "&lt;img src=x onerror=alert(1)&gt;";
const ENTRY = { session_id: "s1", title: "window title", command: "bash", cwd: "/home" };
const FACTS = { view: undefined, active: false, ended: false, notice: undefined };

// What a person reads in the story, by place; a place missing from the markup is absent.
function shown(html) {
  const one = (pattern) => pattern.exec(html)?.[1];
  return {
    article: one(/^<article class="([^"]*)"/),
    id: one(/data-session-id="([^"]*)"/),
    title: one(/<div class="story-title">(.*?)<\/div>/),
    state: one(/<div class="story-state">(.*?)<\/div>/),
    seq: one(/<div class="story-seq">(.*?)<\/div>/),
    meta: [...html.matchAll(/<span class="meta-value">(.*?)<\/span>/g)].map((match) => match[1]),
    terminal: one(/<div class="terminal" data-terminal="[^"]*">(.*?)<\/div><div class="footer">/),
    notice: one(/<div class="notice">(.*?)<\/div>/),
    hint: one(/<div class="hint">([^<]*)<\/div><\/div><\/article>$/),
  };
}

describe("storyHtml", () => {
  const cases = [
    {
      name: "the workspace window's texts, before any view came",
      entry: ENTRY, facts: FACTS,
      expected: { article: "story", id: "s1", title: "window title", meta: ["bash", "window title", "/home"], hint: "滑动进入" },
    },
    {
      name: "the view's texts over the window's, a dash where neither has one",
      entry: { session_id: "s1", title: "window title", command: "", cwd: "" },
      facts: { ...FACTS, view: { title: "view title", command: "vim" } },
      expected: { title: "view title", meta: ["vim", "view title", "-"] },
    },
    {
      name: "the active story, its program ended, with its notice",
      entry: ENTRY, facts: { ...FACTS, active: true, ended: true, notice: "未发送：程序已结束" },
      expected: { article: "story active", state: "断开", notice: "未发送：程序已结束", hint: "当前窗口" },
    },
    {
      name: "an empty notice is still shown",
      entry: ENTRY, facts: { ...FACTS, notice: "" },
      expected: { notice: "" },
    },
    {
      name: "the server's texts are text, never markup",
      entry: { session_id: HOSTILE, title: HOSTILE, command: HOSTILE, cwd: HOSTILE },
      facts: { ...FACTS, notice: HOSTILE },
      expected: { id: ESCAPED, title: ESCAPED, meta: [ESCAPED, ESCAPED, ESCAPED], notice: ESCAPED },
    },
  ];
  for (const { name, entry, facts, expected } of cases) {
    test(name, () => {
      const parts = shown(storyHtml(entry, 1, 3, facts, "<div class=\"line\">$</div>"));
      for (const [place, value] of Object.entries(expected)) assert.deepEqual(parts[place], value, place);
      assert.equal(parts.seq, "2/3");
      assert.equal(parts.terminal, "<div class=\"line\">$</div>");
      if (!("state" in expected)) assert.equal(parts.state, undefined, "no ended label");
      if (!("notice" in expected)) assert.equal(parts.notice, undefined, "no notice");
    });
  }
});

test("storyKey changes with what the story shows besides its terminal, not with the terminal's lines", () => {
  const key = (facts) => JSON.stringify(storyKey(ENTRY, { ...FACTS, ...facts }));
  const base = key({ view: { title: "t", lines: [1] } });
  assert.equal(key({ view: { title: "t", lines: [1, 2] } }), base);
  for (const facts of [{ view: { title: "other" } }, { view: { title: "t" }, ended: true }, { view: { title: "t" }, notice: "" }]) {
    assert.notEqual(key(facts), base, JSON.stringify(facts));
  }
});
