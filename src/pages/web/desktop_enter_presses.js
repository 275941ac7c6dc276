// Enter in a dialog's field presses the dialog's button, as a form's submit would; Enter that confirms
// an input method's composition stays the input method's.
const DesktopEnterPresses = (() => {
  function pressOnEnter(fields, button) {
    for (const field of fields) {
      field.addEventListener("keydown", (event) => {
        if (event.key !== "Enter" || event.isComposing) return;
        event.preventDefault();
        button.click();
      });
    }
  }

  return {
    pressOnEnter,
  };
})();
