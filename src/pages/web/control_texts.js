// The control page's texts in its locale, from the UI text catalogue that the gateway writes into the
// page (window.__VELMORA_TEXTS and window.__VELMORA_LOCALE); a text missing shows its key.
const ControlTexts = (() => {
  const all = window.__VELMORA_TEXTS && typeof window.__VELMORA_TEXTS === "object" ? window.__VELMORA_TEXTS : {};
  const locale = window.__VELMORA_LOCALE === "en" ? "en" : "zh";
  const texts = all[locale] && typeof all[locale] === "object" ? all[locale] : {};

  function tr(key) {
    const text = texts[key];
    return typeof text === "string" && text !== "" ? text : key;
  }

  // The page's own elements in the locale: the document's language and each `data-i18n` element's text.
  function applyToPage() {
    document.documentElement.lang = locale === "zh" ? "zh-CN" : "en";
    for (const element of document.querySelectorAll("[data-i18n]")) element.textContent = tr(element.dataset.i18n);
  }

  return { tr, applyToPage };
})();
