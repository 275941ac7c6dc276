// What the pairing and upgrade dialogs make of the backend's state (desktop_relay_status_label.js,
// desktop_upgrade_view.js) and which addresses the page opens in the browser (desktop_web_address.js).
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { loadPageScripts } from "./page_scripts.mjs";

const { DesktopRelayStatusLabel, DesktopUpgradeView, DesktopWebAddress } = loadPageScripts(
  ["desktop_relay_status_label.js", "desktop_upgrade_view.js", "desktop_web_address.js"], ["DesktopRelayStatusLabel", "DesktopUpgradeView", "DesktopWebAddress"],
  { URL });
const { relayStatusLabel } = DesktopRelayStatusLabel;
const { upgradeView } = DesktopUpgradeView;
const { webAddress } = DesktopWebAddress;

describe("relayStatusLabel", () => {
  const cases = [
    ["Connected", ""],
    ["  RELAY LOGIN OK ", ""],
    ["remote pairing ready", ""],
    ["auth required", ""],
    ["", ""],
    [undefined, ""],
    ["  relay rejected the device  ", "relay rejected the device"],
    ["connected!", "connected!"],
  ];
  for (const [status, shown] of cases) {
    test(`${JSON.stringify(status)} shows ${JSON.stringify(shown)}`, () => assert.equal(relayStatusLabel(status), shown));
  }
});

describe("upgradeView", () => {
  const cases = [
    { upgrade: { busy: true, progress_percent: 0 }, view: { busy: true, closable: true, progress: 15, barActive: true } },
    { upgrade: { busy: true }, view: { busy: true, closable: true, progress: 15, barActive: true } },
    { upgrade: { busy: false, progress_percent: 0 }, view: { busy: false, closable: true, progress: 0, barActive: false } },
    { upgrade: { busy: false, progress_percent: 40 }, view: { busy: false, closable: true, progress: 40, barActive: true } },
    { upgrade: { busy: true, progress_percent: 250 }, view: { busy: true, closable: true, progress: 100, barActive: true } },
    { upgrade: { progress_percent: -5 }, view: { busy: false, closable: true, progress: 0, barActive: false } },
    { upgrade: { can_close: false }, view: { busy: false, closable: false, progress: 0, barActive: false } },
    { upgrade: { busy: "yes", can_close: null }, view: { busy: false, closable: true, progress: 0, barActive: false } },
  ];
  for (const c of cases) {
    test(JSON.stringify(c.upgrade), () => assert.deepEqual({ ...upgradeView(c.upgrade) }, c.view));
  }
});

describe("webAddress", () => {
  const cases = [
    ["https://pay.example/order?id=1", "https://pay.example/order?id=1"],
    [" http://pay.example/x ", "http://pay.example/x"],
    ["javascript:alert(1)", null],
    ["JAVASCRIPT:alert(1)", null],
    ["file:///etc/passwd", null],
    ["data:text/html,<b>x</b>", null],
    ["/relative/path", null],
    ["", null],
    [null, null],
  ];
  for (const [text, address] of cases) {
    test(`${JSON.stringify(text)} → ${JSON.stringify(address)}`, () => assert.equal(webAddress(text), address));
  }
});
