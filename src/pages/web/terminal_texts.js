// The page's texts in its locale, from the UI text catalogue that the gateway writes into the page
// (window.__VELMORA_TEXTS, every locale's, and window.__VELMORA_LOCALE); a text missing shows its key.
// Both pages read them here; the desktop page switches locale with the texts the window gives it, or in
// a browser tab with those it came with.
const TerminalTexts = (() => {
  const bundled = window.__VELMORA_TEXTS && typeof window.__VELMORA_TEXTS === "object" ? window.__VELMORA_TEXTS : {};
  let locale = window.__VELMORA_LOCALE === "en" ? "en" : "zh";
  let texts = bundledTexts(locale) || {};

  // The texts the page came with for `choice`, or null.
  function bundledTexts(choice) {
    return bundled[choice] && typeof bundled[choice] === "object" ? bundled[choice] : null;
  }

  // The page's locale, "zh" or "en".
  function pageLocale() {
    return locale;
  }

  function tr(key) {
    const text = texts[key];
    return typeof text === "string" && text !== "" ? text : key;
  }

  // The locale `choice` with its `choiceTexts` from now on; applyToPage shows them.
  function setLocale(choice, choiceTexts) {
    locale = choice;
    texts = choiceTexts;
  }

  // The page's own elements in the locale: the document's language, each `data-i18n` element's text and
  // each `data-i18n-placeholder` element's placeholder.
  function applyToPage() {
    document.documentElement.lang = locale === "zh" ? "zh-CN" : "en";
    for (const element of document.querySelectorAll("[data-i18n]")) element.textContent = tr(element.dataset.i18n);
    for (const element of document.querySelectorAll("[data-i18n-placeholder]")) {
      element.placeholder = tr(element.dataset.i18nPlaceholder);
    }
  }

  return { bundledTexts, pageLocale, tr, setLocale, applyToPage };
})();
