// What every browser test file sets up: one browser for the file's tests; for each test, the gateways it
// starts and the pages it opens, each page with the frame recorder and its problems collected. All are
// ended after the test, whatever it left behind.
import { after, afterEach, before } from "node:test";

import { collectProblems, launchBrowser, WAIT_LIMIT_MS } from "./browser.mjs";
import { FrameRecorder } from "./frame_recorder.mjs";
import { GatewayServer } from "./gateway_server.mjs";

class PageTests {
  constructor() {
    this.browser = null;
    this.gateways = [];
    this.pages = [];
  }

  // A gateway as GatewayServer.start makes it.
  async startGateway(options) {
    const gateway = await GatewayServer.start(options);
    this.gateways.push(gateway);
    return gateway;
  }

  // A page with the frame recorder; its errors and alert() calls are collected in `problems`.
  // `prepare(page)` adds what the page's own scripts are to meet; then the page goes to `url`, if given.
  async newPage({ url = null, prepare = null } = {}) {
    const page = await this.browser.context.newPage();
    this.pages.push(page);
    page.setDefaultTimeout(WAIT_LIMIT_MS);
    const frames = await FrameRecorder.install(page);
    if (prepare) await prepare(page);
    const problems = collectProblems(page);
    if (url) await page.goto(url);
    return { page, frames, problems };
  }

  // Lets the pages `gateway` serves read and write the clipboard.
  allowClipboard(gateway) {
    return this.browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: gateway.url("/").slice(0, -1) });
  }

  async endTest() {
    for (const page of this.pages.splice(0)) {
      // What a page stored (a full-screen choice) would show in a later test's page served on the same port.
      if (page.url().startsWith("http")) await page.evaluate(() => window.localStorage.clear());
      await page.close();
    }
    for (const gateway of this.gateways.splice(0)) await gateway.stop();
  }
}

// Sets up the file's tests in a browser of `emulation` (PHONE or DESKTOP).
export function pageTests(emulation) {
  const tests = new PageTests();
  before(async () => {
    tests.browser = await launchBrowser(emulation);
  });
  afterEach(() => tests.endTest());
  after(() => tests.browser.close());
  return tests;
}
