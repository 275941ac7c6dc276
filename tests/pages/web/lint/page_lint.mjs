// ESLint over the pages' scripts as the build splices them: each page's scripts in the order of its
// include markers, in one strict script. Each file is linted on its own, with the browser's globals and
// the top-level names of the page's other files; a top-level name that another file uses counts as used.
//
// Dependencies point one way: a script uses only the scripts included before it, at load time and in
// its functions alike; the page's start script, last, wires the features together. Each script but the
// start declares one top-level name, its namespace: its file's name in PascalCase; the start declares
// none.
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

// The names a file declares at its top level and the outside names it uses.
function scopeOf(linter, file, source) {
  let scope;
  const record = {
    create(context) {
      return {
        "Program:exit"(program) {
          const global = context.sourceCode.getScope(program);
          scope = {
            declared: global.variables.filter((variable) => variable.defs.length > 0).map((variable) => ({
              name: variable.name, line: variable.defs[0].name.loc.start.line, column: variable.defs[0].name.loc.start.column + 1,
            })),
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

// A rule that reports each use of a name whose file the page includes later.
function useOfLaterScriptRule(laterFileOf) {
  return {
    meta: {
      messages: { later: "'{{name}}' belongs to {{file}}, which is included later: a script uses only the scripts before it." },
    },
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
            for (const { identifier } of variable.references) {
              context.report({ node: identifier, messageId: "later", data: { name, file } });
            }
          }
        },
      };
    },
  };
}

// "desktop_create_game.js" -> "DesktopCreateGame".
function namespaceOf(file) {
  return path.basename(file, ".js").split("_").map((word) => word.charAt(0).toUpperCase() + word.slice(1)).join("");
}

// The findings on the names `file` declares at its top level: its namespace only, or none for the page's
// start script.
function namespaceFindings(file, declared, start) {
  const name = path.basename(file);
  const expected = start ? null : namespaceOf(file);
  const findings = declared.filter((entry) => entry.name !== expected).map((entry) => {
    const rule = `${name}:${entry.line}:${entry.column} page/namespace-name '${entry.name}'`;
    return start ? `${rule} is declared by the page's start script, which declares nothing.`
      : `${rule} is not ${name}'s namespace, ${expected}.`;
  });
  if (!start && declared.length === 0) {
    findings.push(`${name}:1:1 page/namespace-name ${name} declares no namespace; its namespace is ${expected}.`);
  }
  return findings;
}

// The findings over the pages' scripts, as "FILE:LINE:COLUMN RULE MESSAGE (PAGE)". A file several
// pages include reports a finding once. A top-level name counts as used when a file of any page
// that includes its file uses it. A page's start script is its last.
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
    const declaredIn = new Map(page.files.flatMap((file) => scopes.get(file).declared.map(({ name }) => [name, file])));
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
      const otherNames = page.files.filter((other) => other !== file)
        .flatMap((other) => scopes.get(other).declared.map(({ name }) => name));
      const laterFileOf = new Map(page.files.slice(at + 1).flatMap(
        (later) => scopes.get(later).declared.map(({ name }) => [name, path.basename(later)])));
      const config = {
        plugins: { page: { rules: { "no-use-of-later-script": useOfLaterScriptRule(laterFileOf) } } },
        languageOptions: {
          ...LANGUAGE,
          globals: {
            ...globals.browser,
            // A later file's name is reported by the rule above, not here.
            ...Object.fromEntries(otherNames.map((name) => [name, "readonly"])),
          },
        },
        rules: {
          "no-undef": "error",
          "no-unused-vars": "error",
          "eqeqeq": "error",
          "page/no-use-of-later-script": "error",
        },
      };
      // ESLint's own way to mark a script's top-level names as used from elsewhere; it goes after the
      // last line, so line numbers stay those of the file.
      const exported = [...usedElsewhere.get(file)];
      const source = sources.get(file) + (exported.length > 0 ? `\n/* exported ${exported.join(", ")} */\n` : "");
      const name = path.basename(file);
      const fileFindings = [
        ...namespaceFindings(file, scopes.get(file).declared, at === page.files.length - 1),
        ...linter.verify(source, config, name)
          .map((message) => `${name}:${message.line}:${message.column} ${message.ruleId} ${message.message}`),
      ];
      for (const finding of fileFindings) {
        if (!findings.has(finding)) {
          findings.set(finding, path.basename(page.skeleton));
        }
      }
    });
  }
  return [...findings].map(([finding, page]) => `${finding} (${page})`);
}
