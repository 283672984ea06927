// The search of the exported store: the names ranked as quibbet-lookup -s
// ranks them, over the data of search.js: [name, shown, link] a record, the
// names decoded as characters, the records in the lookup's listing order.
// Letter case is folded on the Latin-1 letters, as the lookup folds it.
// Nothing is fetched and nothing is evaluated.
"use strict";
(function () {
  var entries = window.quibbetEntries || [];
  var limit = 100;

  function fold(c) {
    return (c >= 65 && c <= 90) || (c >= 0xc0 && c <= 0xde && c !== 0xd7) ? c + 32 : c;
  }
  function folded(s) {
    var out = "";
    for (var i = 0; i < s.length; i++) out += String.fromCharCode(fold(s.charCodeAt(i)));
    return out;
  }
  function scatteredSpan(name, p) {
    if (p.length === 0) return 0;
    var best = -1;
    for (var start = 0; start < name.length; start++) {
      if (name.charCodeAt(start) !== p.charCodeAt(0)) continue;
      var at = start, matched = 1;
      while (matched < p.length && ++at < name.length) {
        if (name.charCodeAt(at) === p.charCodeAt(matched)) matched++;
      }
      if (matched < p.length) return best;
      var span = at - start + 1;
      if (best < 0 || span < best) best = span;
    }
    return best;
  }
  // [level, span], or null: equal, prefix, substring, the same three
  // ignoring case, then the letters in order with gaps.
  function rank(name, p, fp) {
    var fname = folded(name);
    var matched = 0;
    for (var i = 0; i < fname.length && matched < fp.length; i++) {
      if (fname.charCodeAt(i) === fp.charCodeAt(matched)) matched++;
    }
    if (matched < fp.length) return null;
    var best = 7;
    for (var at = 0; at + p.length <= name.length && best > 2; at++) {
      var level = 7;
      if (name.substr(at, p.length) === p) {
        level = at > 0 ? 2 : p.length === name.length ? 0 : 1;
      } else if (fname.substr(at, fp.length) === fp) {
        level = at > 0 ? 5 : p.length === name.length ? 3 : 4;
      }
      if (level < best) best = level;
    }
    if (best < 7) return [best, 0];
    return [6, scatteredSpan(fname, fp)];
  }
  function search(text) {
    var p = text, fp = folded(p), hits = [];
    for (var i = 0; i < entries.length; i++) {
      var r = rank(entries[i][0], p, fp);
      if (r) hits.push({ level: r[0], span: r[1], order: i, entry: entries[i] });
    }
    hits.sort(function (a, b) {
      if (a.level !== b.level) return a.level - b.level;
      if (a.span !== b.span) return a.span - b.span;
      return a.order - b.order;
    });
    return hits;
  }

  function start() {
    var box = document.getElementById("search");
    var list = document.getElementById("results");
    if (!box || !list) return;
    var first = null;
    function show() {
      while (list.firstChild) list.removeChild(list.firstChild);
      first = null;
      if (box.value === "") return;
      var hits = search(box.value);
      for (var i = 0; i < hits.length && i < limit; i++) {
        var item = document.createElement("li");
        var link = document.createElement("a");
        link.href = hits[i].entry[2];
        link.textContent = hits[i].entry[1];
        item.appendChild(link);
        list.appendChild(item);
        if (i === 0) first = link.href;
      }
      if (hits.length > limit) {
        var more = document.createElement("li");
        more.className = "more";
        more.textContent = "and " + (hits.length - limit) + " more";
        list.appendChild(more);
      }
      if (hits.length === 0) {
        var none = document.createElement("li");
        none.className = "more";
        none.textContent = "nothing matches";
        list.appendChild(none);
      }
    }
    box.addEventListener("input", show);
    box.addEventListener("keydown", function (event) {
      if (event.key === "Enter" && first) {
        event.preventDefault();
        window.location.href = first;
      }
    });
    document.addEventListener("keydown", function (event) {
      if (event.key === "/" && document.activeElement !== box) {
        event.preventDefault();
        box.focus();
      }
    });
    show();
  }
  window.quibbetSearch = search;
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", start);
  } else {
    start();
  }
})();
