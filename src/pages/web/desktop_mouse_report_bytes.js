// Mouse reports as xterm sends them to a program that asked (modes 1000, 1002 and 1003, in the SGR form
// of mode 1006 or the older byte form).
const DesktopMouseReportBytes = (() => {
  const CSI = "\x1b[";
  // The older form puts each number in one byte after 32; above 127 it would not stay one byte of the
  // UTF-8 text the input is sent as, so cells past column or row 95 go unreported in it.
  const OLD_FORM_LIMIT = 95;

  // The program's mouse modes, from a session's last view: {reports: 0, 1000, 1002 or 1003, sgr}.
  function viewMouseModes(view) {
    const reports = view ? Number(view.mouse_reports) : 0;
    return {
      reports: reports === 1000 || reports === 1002 || reports === 1003 ? reports : 0,
      sgr: Boolean(view && view.mouse_sgr === true),
    };
  }

  // Whether the program takes `action` ("press", "release", "drag" — a move with a button held —,
  // "move" or "wheel") as a report.
  function wantsReport(modes, action) {
    if (action === "drag") return modes.reports === 1002 || modes.reports === 1003;
    if (action === "move") return modes.reports === 1003;
    return modes.reports !== 0;
  }

  // The bytes of a report, or undefined when the program asked for none of it. `report`:
  //   action: as wantsReport; button: 0 left, 1 middle, 2 right (none for "move"); up: a wheel turned up
  //   column, row: the cell, from 0 at the top left of the screen; shiftKey, altKey, ctrlKey
  function reportBytes(report, modes) {
    const { action } = report;
    if (!wantsReport(modes, action)) return undefined;
    let code;
    if (action === "wheel") code = report.up ? 64 : 65;
    else if (action === "move") code = 3 + 32;
    else if (action === "drag") code = report.button + 32;
    else code = action === "release" && !modes.sgr ? 3 : report.button;
    code += (report.shiftKey ? 4 : 0) + (report.altKey ? 8 : 0) + (report.ctrlKey ? 16 : 0);
    const x = report.column + 1;
    const y = report.row + 1;
    if (modes.sgr) return CSI + "<" + code + ";" + x + ";" + y + (action === "release" ? "m" : "M");
    if (x > OLD_FORM_LIMIT || y > OLD_FORM_LIMIT) return undefined;
    return CSI + "M" + String.fromCharCode(32 + code, 32 + x, 32 + y);
  }

  return {
    viewMouseModes, wantsReport, reportBytes,
  };
})();
