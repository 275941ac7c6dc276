// ESLint over the pages' scripts as the build splices them: each page's scripts in the order of its
// include markers, in one strict script. Each file is linted on its own, with the browser's globals and
// the top-level names of the page's other files; a name used while the page loads, before its file is
// included, fails, and a top-level name that another file uses counts as used.
//
// A use inside a function that waits for an event or a later call is not a fault: it runs after every
// file is in. A function called while the page loads is not followed; an immediately invoked one is
// load-time code.
//
//   tests/pages/web/run.sh lint ARTIFACT_DIR   (or ctest -R page_script_lint)
import fs from "node:fs";
import path from "node:path";

import { Linter } from "eslint";
import globals from "globals";

// The include marker of cmake/inline_page.cmake.
const INCLUDE_MARKER = /<!--#include file="([^"]+)" -->/g;

const LANGUAGE = {
  sourceType: "script",
  ecmaVersion: "latest",
  // The page wraps its scripts in "use strict".
  parserOptions: { ecmaFeatures: { impliedStrict: true } },
};

// The page's script files, as paths, in the order the page includes them.
export function includedScripts(skeleton) {
  const folder = path.dirname(skeleton);
  return [...fs.readFileSync(skeleton, "utf8").matchAll(INCLUDE_MARKER)]
    .map((marker) => marker[1])
    .filter((name) => name.endsWith(".js"))
    .map((name) => path.join(folder, name));
}

// Whether `node` runs while the page loads: no function encloses it other than immediately invoked ones.
function runsAtLoad(node) {
  for (let outer = node.parent; outer; outer = outer.parent) {
    const invokedAtOnce = /^(Call|New)Expression$/.test(outer.parent?.type) && outer.parent.callee === outer;
    if (/Function/.test(outer.type) && !invokedAtOnce) {
      return false;
    }
  }
  return true;
}

// The names a file declares at its top level and the outside names it uses.
function scopeOf(linter, file, source) {
  let scope;
  const record = {
    create(context) {
      return {
        "Program:exit"(program) {
          const global = context.sourceCode.getScope(program);
          scope = {
            declared: global.variables.filter((variable) => variable.defs.length > 0).map((variable) => variable.name),
            used: global.through.map((reference) => reference.identifier.name),
          };
        },
      };
    },
  };
  const config = { plugins: { page: { rules: { record } } }, rules: { "page/record": "error" }, languageOptions: LANGUAGE };
  const fatal = linter.verify(source, config, file).filter((message) => message.fatal);
  if (fatal.length > 0) {
    throw new Error(`${file}:${fatal[0].line}:${fatal[0].column}: ${fatal[0].message}`);
  }
  return scope;
}

// A rule that reports a load-time use of a name whose file the page includes only later.
function useBeforeIncludeRule(laterFileOf) {
  return {
    meta: { messages: { early: "'{{name}}' is used before {{file}}, which defines it, is included." } },
    create(context) {
      return {
        "Program:exit"(program) {
          const global = context.sourceCode.getScope(program);
          for (const [name, file] of laterFileOf) {
            // The later names are globals of the file: its uses of them are the global's references.
            const variable = global.set.get(name);
            if (variable.defs.length > 0) {
              continue;
            }
            for (const { identifier } of variable.references.filter((reference) => runsAtLoad(reference.identifier))) {
              context.report({ node: identifier, messageId: "early", data: { name, file } });
            }
          }
        },
      };
    },
  };
}

// The findings over the pages' scripts, as "FILE:LINE:COLUMN RULE MESSAGE (PAGE)". A file several
// pages include reports a finding once. A top-level name counts as used when a file of any page
// that includes its file uses it.
export function lintPages(skeletons) {
  const linter = new Linter();
  const pages = skeletons.map((skeleton) => ({ skeleton, files: includedScripts(skeleton) }));
  const sources = new Map();
  const scopes = new Map();
  for (const file of pages.flatMap((page) => page.files)) {
    if (!scopes.has(file)) {
      sources.set(file, fs.readFileSync(file, "utf8"));
      scopes.set(file, scopeOf(linter, path.basename(file), sources.get(file)));
    }
  }

  const usedElsewhere = new Map([...scopes.keys()].map((file) => [file, new Set()]));
  for (const page of pages) {
    const declaredIn = new Map(page.files.flatMap((file) => scopes.get(file).declared.map((name) => [name, file])));
    for (const file of page.files) {
      for (const name of scopes.get(file).used) {
        const owner = declaredIn.get(name);
        if (owner && owner !== file) {
          usedElsewhere.get(owner).add(name);
        }
      }
    }
  }

  const findings = new Map();
  for (const page of pages) {
    page.files.forEach((file, at) => {
      const otherNames = page.files.filter((other) => other !== file).flatMap((other) => scopes.get(other).declared);
      const laterFileOf = new Map(page.files.slice(at + 1).flatMap(
        (later) => scopes.get(later).declared.map((name) => [name, path.basename(later)])));
      const config = {
        plugins: { page: { rules: { "no-use-before-include": useBeforeIncludeRule(laterFileOf) } } },
        languageOptions: {
          ...LANGUAGE,
          globals: {
            ...globals.browser,
            // A later file's name is reported by the rule above when used at load time, not here.
            ...Object.fromEntries(otherNames.map((name) => [name, "readonly"])),
          },
        },
        rules: {
          "no-undef": "error",
          "no-unused-vars": "error",
          "eqeqeq": "error",
          "page/no-use-before-include": "error",
        },
      };
      // ESLint's own way to mark a script's top-level names as used from elsewhere; it goes after the
      // last line, so line numbers stay those of the file.
      const exported = [...usedElsewhere.get(file)];
      const source = sources.get(file) + (exported.length > 0 ? `\n/* exported ${exported.join(", ")} */\n` : "");
      const name = path.basename(file);
      for (const message of linter.verify(source, config, name)) {
        const finding = `${name}:${message.line}:${message.column} ${message.ruleId} ${message.message}`;
        if (!findings.has(finding)) {
          findings.set(finding, path.basename(page.skeleton));
        }
      }
    });
  }
  return [...findings].map(([finding, page]) => `${finding} (${page})`);
}
