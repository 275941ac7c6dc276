// A story's terminal drawn line by line: a new drawing keeps the element of every line drawn already with
// the same markup, wherever the line moved, and parses only the others. A screen of joined emoji, flags
// and combining marks is many spans a line, and parsing it whole again for each view held back the view
// that came after it.
const ControlDrawnLines = (() => {
  // line element -> the markup it was made from
  const markups = new WeakMap();

  // For each of `htmls`, the place in `drawn` (the markup of the lines drawn, in order; undefined for a
  // node made otherwise) of the line it keeps, or -1 for a line made anew. Each drawn line is kept at most
  // once, lines of equal markup in their order.
  function keptLines(drawn, htmls) {
    // markup -> {places: the drawn lines with it, next: the first not yet kept}
    const byMarkup = new Map();
    drawn.forEach((html, place) => {
      if (html === undefined) return;
      const found = byMarkup.get(html);
      if (found) found.places.push(place);
      else byMarkup.set(html, { places: [place], next: 0 });
    });
    return htmls.map((html) => {
      const found = byMarkup.get(html);
      return found && found.next < found.places.length ? found.places[found.next++] : -1;
    });
  }

  // Draws the lines `htmls` (each line's markup, one element) in `element` in place of what it shows,
  // keeping the lines it shows already; `parse(html)` gives the nodes of the markup of some lines.
  function draw(element, htmls, parse) {
    const drawn = [...element.childNodes];
    const kept = keptLines(drawn.map((node) => markups.get(node)), htmls);
    const keeps = new Set(kept);
    drawn.forEach((node, place) => {
      if (!keeps.has(place)) node.remove();
    });
    const made = parse(htmls.filter((html, line) => kept[line] < 0).join(""));
    let next = 0;
    let current = element.firstChild;
    htmls.forEach((html, line) => {
      const node = kept[line] < 0 ? made[next++] : drawn[kept[line]];
      markups.set(node, html);
      if (node === current) current = current.nextSibling;
      else element.insertBefore(node, current);
    });
  }

  return {
    keptLines, draw,
  };
})();
