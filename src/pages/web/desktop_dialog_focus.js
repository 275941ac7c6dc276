// While a dialog or a menu is open the keyboard is its own: no key reaches a session behind it. The
// focus moves into a dialog as it opens (its first field, else the dialog itself), Tab goes round
// inside it, and a press on a part of it that takes no focus leaves the focus in it. Once the last
// dialog closes, the terminals get the focus back if they had it; a button that opened a dialog does
// not keep it, lest the next Enter press it again.
const DesktopDialogFocus = (() => {
  const TABBABLE = "button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), " +
    "a[href], [tabindex]:not([tabindex='-1'])";
  const dialogs = [...document.querySelectorAll(".modal-backdrop")];
  let focusBeforeDialogs = null;

  const shown = (element) => element.getClientRects().length > 0;

  // The open dialog drawn above the others: the highest layer, the last in the document among equals.
  function topDialog() {
    let top = null;
    for (const dialog of dialogs) {
      if (!dialog.classList.contains("open")) continue;
      if (!top || Number(getComputedStyle(dialog).zIndex) >= Number(getComputedStyle(top).zIndex)) top = dialog;
    }
    return top;
  }

  function keysHeld() {
    return Boolean(topDialog() || document.querySelector(".menu.open, .context-menu.open"));
  }

  function focusInto(dialog) {
    const field = [...dialog.querySelectorAll("input:not(:disabled)")].find(shown);
    (field || dialog).focus({ preventScroll: true });
  }

  function followDialogs() {
    const dialog = topDialog();
    if (dialog) {
      if (dialog.contains(document.activeElement)) return;
      focusBeforeDialogs ??= document.activeElement;
      focusInto(dialog);
    } else if (focusBeforeDialogs) {
      const before = focusBeforeDialogs;
      focusBeforeDialogs = null;
      const left = document.activeElement;
      if (left && dialogs.some((closed) => closed.contains(left))) left.blur();
      if (before === DesktopFrame.sink) before.focus({ preventScroll: true });
    }
  }

  function cycleTab(event) {
    const dialog = topDialog();
    if (event.key !== "Tab" || !dialog) return;
    event.preventDefault();
    const stops = [...dialog.querySelectorAll(TABBABLE)].filter(shown);
    if (stops.length === 0) {
      dialog.focus({ preventScroll: true });
      return;
    }
    const at = stops.indexOf(document.activeElement);
    const next = event.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) : (at + 1) % stops.length;
    stops[next].focus({ preventScroll: true });
  }

  function attachHandlers() {
    // A dialog takes the focus whoever opens it: a button, a desktop-state load, the sign-in gate.
    const observer = new MutationObserver(followDialogs);
    for (const dialog of dialogs) {
      // Focusable itself, so a press on its title or its backdrop keeps the focus inside.
      dialog.tabIndex = -1;
      observer.observe(dialog, { attributes: true, attributeFilter: ["class"] });
    }
    document.addEventListener("focusin", (event) => {
      const dialog = topDialog();
      if (dialog && !dialog.contains(event.target)) focusInto(dialog);
    });
    document.addEventListener("keydown", cycleTab, true);
  }

  return { keysHeld, attachHandlers };
})();
