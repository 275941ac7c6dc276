// Runs the control page's script files as the page does, in strict mode, one after the other in a
// global scope of their own, so that the tests exercise the very code the page is served.
import fs from "node:fs";
import vm from "node:vm";

const WEB_SOURCES = new URL("../../../../src/pages/web/", import.meta.url);

// The top-level bindings `names` of `files` (names in src/pages/web), run in that order.
// Objects they return belong to another realm: compare their fields, not the objects. `globals` lends
// the scripts what a browser has beyond the language itself (URL, for instance).
export function loadPageScripts(files, names, globals = {}) {
  const context = vm.createContext({ ...globals });
  for (const file of files) {
    const source = fs.readFileSync(new URL(file, WEB_SOURCES), "utf8");
    vm.runInContext(`"use strict"; ${source}`, context, { filename: file });
  }
  return vm.runInContext(`({ ${names.join(", ")} })`, context);
}
