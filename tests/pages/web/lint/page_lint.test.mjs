// The lint over the pages' scripts in include order (page_lint.mjs), on the pages and on tiny fixtures.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import { lintPages } from "./page_lint.mjs";

const WEB_SOURCES = fileURLToPath(new URL("../../../../src/pages/web/", import.meta.url));
const FIXTURES = fileURLToPath(new URL("fixtures/", import.meta.url));

test("the pages' scripts are clean", () => {
  const findings = lintPages([`${WEB_SOURCES}desktop_page.html`, `${WEB_SOURCES}control_page.html`]);
  assert.deepEqual(findings, [], `\n${findings.join("\n")}`);
});

describe("include order", () => {
  const cases = [
    { page: "in_order", findings: [] },
    {
      page: "used_before_included",
      findings: ["uses.js:2:18 page/no-use-before-include 'greeting' is used before defines.js, which defines it,"
        + " is included. (used_before_included.html)"],
    },
    // A function invoked at once, as when a namespace object is built, runs while the page loads.
    {
      page: "used_before_included_in_namespace",
      findings: ["uses_in_namespace.js:3:20 page/no-use-before-include 'greeting' is used before defines.js, which"
        + " defines it, is included. (used_before_included_in_namespace.html)"],
    },
    // A handler runs after every file is in.
    { page: "used_later_in_handler", findings: [] },
    // Being a top-level name does not make it used.
    {
      page: "defined_but_unused",
      findings: ["defines.js:2:7 no-unused-vars 'greeting' is assigned a value but never used. (defined_but_unused.html)"],
    },
  ];
  for (const { page, findings } of cases) {
    test(page, () => {
      assert.deepEqual(lintPages([`${FIXTURES}${page}.html`]), findings);
    });
  }
});
