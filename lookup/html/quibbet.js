// The search of the exported store: the names ranked as quibbet-lookup -s
// ranks them, over the data of search.js. Names are compared as the store
// holds them, one byte a character; the typed pattern is taken as UTF-8,
// as a terminal passes it. Nothing is fetched and nothing is evaluated.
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
  // The pattern as the bytes of its UTF-8 form, one character a byte.
  function bytes(text) {
    var utf8 = new TextEncoder().encode(text);
    var out = "";
    for (var i = 0; i < utf8.length; i++) out += String.fromCharCode(utf8[i]);
    return out;
  }
  // Letters compared ignoring case, ties broken by byte value.
  function lessForListing(a, b) {
    var n = Math.min(a.length, b.length);
    for (var i = 0; i < n; i++) {
      var x = fold(a.charCodeAt(i)), y = fold(b.charCodeAt(i));
      if (x !== y) return x < y ? -1 : 1;
    }
    if (a.length !== b.length) return a.length < b.length ? -1 : 1;
    return a < b ? -1 : a > b ? 1 : 0;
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
    var p = bytes(text), fp = folded(p), hits = [];
    for (var i = 0; i < entries.length; i++) {
      var r = rank(entries[i][1], p, fp);
      if (r) hits.push({ level: r[0], span: r[1], entry: entries[i] });
    }
    hits.sort(function (a, b) {
      if (a.level !== b.level) return a.level - b.level;
      if (a.span !== b.span) return a.span - b.span;
      return lessForListing(a.entry[0], b.entry[0]) || lessForListing(a.entry[1], b.entry[1]);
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
        link.href = hits[i].entry[3];
        link.textContent = hits[i].entry[2];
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
