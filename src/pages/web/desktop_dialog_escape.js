// Escape closes an open dialog or menu that Escape may close: each registers how as it attaches its
// handlers, and the first registered that closes something takes the key. A dialog that stays open on
// Escape (the relay dialog while the relay is on) says it closed nothing.
const DesktopDialogEscape = (() => {
  // Each returns whether it closed something.
  const closers = [];

  function register(closeOnEscape) {
    closers.push(closeOnEscape);
  }

  function closeDialogOnEscape() {
    return closers.some((closeOnEscape) => closeOnEscape());
  }

  return {
    register, closeDialogOnEscape,
  };
})();
