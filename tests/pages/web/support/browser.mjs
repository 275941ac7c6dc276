// Debian's Chromium driven by playwright-core: no browser is downloaded, every run gets a fresh profile.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const CHROMIUM = process.env.BROVANTHE_CHROMIUM || "/usr/bin/chromium";
const CHROMIUM_ARGS = [
  "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
];

// A phone: 390 x 844 CSS pixels with touch.
export const PHONE = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };

// The desktop window's size.
export const DESKTOP = { viewport: { width: 1400, height: 860 } };

export async function launchBrowser(emulation) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "brovanthe-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    ...emulation,
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

export function artifactPath(name) {
  const folder = process.env.BROVANTHE_ARTIFACT_DIR || os.tmpdir();
  fs.mkdirSync(folder, { recursive: true });
  return path.join(folder, name);
}

// How long a test waits for what the page or a server reaches by itself, a page's load or a click's
// effect included: the limit only keeps a broken page from hanging the run, and a loaded machine (an
// ASan build, builds beside the tests) takes seconds where an idle one takes milliseconds.
export const WAIT_LIMIT_MS = 15000;

// Waits for a condition that the page or a server reaches by itself.
export async function until(condition, what, limitMs = WAIT_LIMIT_MS) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// The page's uncaught errors and alert() calls (dismissed) as they happen: a page that keeps server
// texts as text raises neither.
export function collectProblems(page) {
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("dialog", async (dialog) => {
    problems.push(`dialog: ${dialog.message()}`);
    await dialog.dismiss();
  });
  return problems;
}
