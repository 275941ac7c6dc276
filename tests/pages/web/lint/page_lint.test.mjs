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

const LATER = "which is included later: a script uses only the scripts before it.";

describe("include order", () => {
  const cases = [
    { page: "in_order", findings: [] },
    {
      page: "used_before_included",
      findings: [`fixture_title.js:3:20 page/no-use-of-later-script 'FixtureGreeting' belongs to fixture_greeting.js, ${LATER}`
        + " (used_before_included.html)"],
    },
    // A use in a handler, which runs only after every file is in, points backwards all the same.
    {
      page: "used_later_in_handler",
      findings: [`fixture_title_on_click.js:5:24 page/no-use-of-later-script 'FixtureGreeting' belongs to fixture_greeting.js,`
        + ` ${LATER} (used_later_in_handler.html)`],
    },
    // Being a top-level name does not make it used.
    {
      page: "defined_but_unused",
      findings: ["fixture_greeting.js:2:7 no-unused-vars 'FixtureGreeting' is assigned a value but never used."
        + " (defined_but_unused.html)"],
    },
  ];
  for (const { page, findings } of cases) {
    test(page, () => {
      assert.deepEqual(lintPages([`${FIXTURES}${page}.html`]), findings);
    });
  }
});

describe("namespaces", () => {
  const cases = [
    {
      page: "namespace_of_another_file",
      findings: ["fixture_salutation.js:2:7 page/namespace-name 'FixtureGreeting' is not fixture_salutation.js's namespace,"
        + " FixtureSalutation. (namespace_of_another_file.html)"],
    },
    {
      page: "no_namespace",
      findings: ["fixture_nameless.js:1:1 page/namespace-name fixture_nameless.js declares no namespace; its namespace is"
        + " FixtureNameless. (no_namespace.html)"],
    },
    {
      page: "start_declares_a_name",
      findings: ["fixture_start_with_a_name.js:2:7 page/namespace-name 'title' is declared by the page's start script, which"
        + " declares nothing. (start_declares_a_name.html)"],
    },
  ];
  for (const { page, findings } of cases) {
    test(page, () => {
      assert.deepEqual(lintPages([`${FIXTURES}${page}.html`]), findings);
    });
  }
});
