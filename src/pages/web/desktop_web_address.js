// Addresses that the page hands to the system browser: web pages only, never a script or a file.
const DesktopWebAddress = (() => {
  function webAddress(text) {
    try {
      const url = new URL(String(text ?? "").trim());
      return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
    } catch {
      return null;
    }
  }

  // Opens a web page in a new browser window that holds no link back to this page.
  function openWebAddress(text) {
    const address = webAddress(text);
    if (address) window.open(address, "_blank", "noopener,noreferrer");
    return address !== null;
  }

  return {
    webAddress, openWebAddress,
  };
})();
