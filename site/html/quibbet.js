// The search of the exported store. Nothing loads until the search box is
// first used (focus, "/" or typing): then names.js, and for the texts the
// word chunks and text buckets a query needs, each a script beside the
// page (a page from file:// may load those, and fetch nothing). Names are
// ranked as quibbet-lookup -s ranks them; letter case is folded on the
// Latin-1 letters, as the lookup folds it. Texts are searched by word:
// an entry is found when every word of the query stands in one of its
// words, as quibbet-lookup -k finds each. Nothing is evaluated; every text is set as text.
// The site's file names, sizes and letter tables are not kept here: the
// export writes them into F from the C++ that writes the data.
"use strict";
(function () {
  var F = /*FORMAT*/{};
  var limit = F.nameResults;     // name results shown
  var textLimit = F.textResults; // text results shown
  var names = null;       // the prepared data of names.js
  var chunks = {};        // word chunks by key: {} once loaded
  var texts = {};         // text buckets by "m-b", their further pieces by "m-b-i-k"
  var pieces = {};        // by bucket: its texts' counts of further pieces, by place
  var requested = {};     // scripts asked for, by file name
  var rerun = null;       // the search to run again when a script has come
  var last = null;        // the previous query's pattern and candidates
  var allowed = null;     // the modules a query's m:PATTERN keeps, by place; null for all

  // The tables of the codes 0-255 from their ranges: whether a code is in
  // them, or the lower case of each.
  function table(ranges, inside, outside) {
    var t = [];
    for (var c = 0; c < 256; c++) t.push(outside(c));
    for (var r = 0; r < ranges.length; r++) {
      for (var k = ranges[r][0]; k <= ranges[r][1]; k++) t[k] = inside(k);
    }
    return t;
  }
  function yes() { return true; }
  function no() { return false; }
  var lower = table(F.capitals, function (c) { return c + 32; }, function (c) { return c; });
  var alnum = table(F.alnum, yes, no);        // the Latin-1 letters, marks and digits the store keeps
  var asciiAlnum = table(F.asciiAlnum, yes, no);

  // Texts fold Windows-1252's four capitals above U+00FF too, as -k does;
  // names fold as -s folds them, on the Latin-1 letters.
  var textLower = {};
  for (var w = 0; w < F.textCapitals.length; w++) textLower[F.textCapitals[w][0]] = F.textCapitals[w][1];
  function fold(c) { return c < 256 ? lower[c] : c; }
  function foldText(c) { return c < 256 ? lower[c] : textLower[c] || c; }
  function folded(s, asText) {
    var out = "", f = asText ? foldText : fold;
    if (s.length <= 256) {  // a name: most strings folded are short
      for (var i = 0; i < s.length; i++) out += String.fromCharCode(f(s.charCodeAt(i)));
      return out;
    }
    // An excerpt text, up to 96 kB: its codes a few thousand at a time.
    var parts = [], codes = [];
    for (var j = 0; j < s.length; j++) {
      codes.push(f(s.charCodeAt(j)));
      if (codes.length === 4096) { parts.push(String.fromCharCode.apply(null, codes)); codes = []; }
    }
    parts.push(String.fromCharCode.apply(null, codes));
    return parts.join("");
  }
  // A word's characters: letters, digits and "_", which keeps an
  // identifier whole, as -k takes it (SiteFormat::isWordChar).
  function isWordChar(c) {
    if (c === 95) return true;
    if (c <= 0xff) return alnum[c];
    for (var r = 0; r < F.nonWord.length; r++) {
      if (c >= F.nonWord[r][0] && c <= F.nonWord[r][1]) return false;
    }
    return true;
  }

  function load(file) {
    if (requested[file]) return;
    requested[file] = true;
    var script = document.createElement("script");
    script.src = file;
    script.onload = function () {
      var again = rerun;
      rerun = null;
      if (again) again();
    };
    document.head.appendChild(script);
  }

  // names.js: the modules in listing order, each with its names in listing
  // order; an entry's number is its place in that order.
  window[F.namesCallback] = function (data) {
    var all = [], fnames = [], moduleOf = [], localOf = [];
    for (var m = 0; m < data.n.length; m++) {
      for (var i = 0; i < data.n[m].length; i++) {
        all.push(data.n[m][i]);
        fnames.push(folded(data.n[m][i]));  // folded once, here
        moduleOf.push(m);
        localOf.push(i);
      }
    }
    var keys = {};
    for (var k = 0; k < data.k.length; k++) keys[data.k[k]] = true;
    names = { data: data, all: all, folded: fnames, moduleOf: moduleOf, localOf: localOf, keys: keys,
              asText: null };
  };
  window[F.wordsCallback] = function (chunk) { chunks[chunk[0]] = chunk[1]; };
  window[F.textsCallback] = function (bucket) {
    texts[bucket[0] + "-" + bucket[1]] = bucket[2];
    if (bucket[3]) pieces[bucket[0] + "-" + bucket[1]] = bucket[3];
  };

  function hex2(c) { return F.hexDigits[c >> 4] + F.hexDigits[c & 15]; }
  // Whether an ASCII name holds a letter or digit: only an operator,
  // which holds none, is shown in brackets.
  function holdsAlnum(name) {
    for (var i = 0; i < name.length; i++) {
      var c = name.charCodeAt(i);
      if (c < 128 && asciiAlnum[c]) return true;
    }
    return name.length === 0;
  }
  // An ASCII name's anchor and display form, as the export makes them for
  // every name that names.js does not carry.
  function anchorOf(name) {
    var id = F.anchorPrefix;
    for (var i = 0; i < name.length; i++) {
      var c = name.charCodeAt(i);
      id += c < 128 && asciiAlnum[c] ? name[i] : F.anchorMark + hex2(c);
    }
    return id;
  }
  function shownOf(module, name) {
    return module + "." + (holdsAlnum(name) ? name : "(" + name + ")");
  }
  function entryOf(e) {
    var d = names.data, m = names.moduleOf[e], name = names.all[e];
    var extra = d.x[e];
    var part = d.p[m] ? d.p[m][names.localOf[e]] : 0;
    var page = d.m[m][1];
    if (part > 0) page = page.replace(/\.html$/, F.partMark + (part + 1) + ".html");
    var shown = extra ? extra[1] : shownOf(d.m[m][0], name);
    // A module on a shared page links to its section, "#m<k>": its entries'
    // anchors are that, a join and their own.
    var anchor = extra ? extra[0] : anchorOf(name);
    var href = page.indexOf("#") < 0 ? page + "#" + anchor : page + F.sharedJoin + anchor;
    return { shown: shown, href: href, module: m };
  }

  // The text bucket of entry e ("m-b", m its module's place) and its place
  // there: names.js gives each bucket's first name, for a module of more
  // than one. A module on a shared page ("#m<k>": the page's k-th) has its
  // texts in the page's buckets, which are its first module's and run
  // over all of the page's entries ("s": their first entries).
  var sharedSection = new RegExp("#" + F.sharedSection + "(\\d+)$");
  function bucketOf(e) {
    var d = names.data, m = names.moduleOf[e], place = names.localOf[e], starts = d.b[m];
    var section = sharedSection.exec(d.m[m][1]);
    if (section) {
      m -= +section[1];
      starts = d.s[m];
      place = e;
    }
    if (!starts) return [m + "-0", place];
    var lo = 0, hi = starts.length - 1;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (starts[mid] <= place) lo = mid; else hi = mid - 1;
    }
    return [m + "-" + lo, place - starts[lo]];
  }

  // The characters of a string as code points, as the export counts them:
  // a character beyond U+FFFF is one, not two halves.
  var surrogate = /[\ud800-\udbff]/;
  function codePoints(s) {
    if (!surrogate.test(s)) {
      var out = [];
      for (var i = 0; i < s.length; i++) out.push(s.charCodeAt(i));
      return out;
    }
    return Array.from(s).map(function (c) { return c.codePointAt(0); });
  }
  // The shortest stretch of the folded name holding the folded pattern's
  // characters in order, in one walk over the name: for each place in the
  // pattern, the latest start from which the name so far holds the
  // pattern up to there. Time: the name's length times the pattern's.
  function scatteredSpan(name, p) {
    var n = codePoints(name), q = codePoints(p), m = q.length;
    if (m === 0) return 0;
    var latest = [], best = -1;
    for (var j = 0; j < m; j++) latest.push(-1);
    for (var i = 0; i < n.length; i++) {
      var c = n[i];
      for (var k = m - 1; k > 0; k--) {
        if (c === q[k] && latest[k - 1] >= 0) latest[k] = latest[k - 1];
      }
      if (c === q[0]) latest[0] = i;
      if (latest[m - 1] >= 0 && (best < 0 || i - latest[m - 1] + 1 < best)) best = i - latest[m - 1] + 1;
    }
    return best;
  }
  // The level 0 to 6 of a name that holds the folded pattern's letters in
  // order (the caller checked that): equal, prefix, substring, the same
  // three ignoring case, else scattered.
  function level(name, fname, p, fp) {
    var best = 7;
    for (var at = 0; at + p.length <= name.length && best > 2; at++) {
      var l = 7;
      if (name.substr(at, p.length) === p) {
        l = at > 0 ? 2 : p.length === name.length ? 0 : 1;
      } else if (fname.substr(at, fp.length) === fp) {
        l = at > 0 ? 5 : p.length === name.length ? 3 : 4;
      }
      if (l < best) best = l;
    }
    return best < 7 ? best : 6;
  }
  function holds(fname, fp) {
    var matched = 0;
    for (var i = 0; i < fname.length && matched < fp.length; i++) {
      if (fname.charCodeAt(i) === fp.charCodeAt(matched)) matched++;
    }
    return matched === fp.length;
  }
  // A name's rank for a pattern, [level, span], or null.
  function rankOf(name, fname, p, fp) {
    if (!holds(fname, fp)) return null;
    var l = level(name, fname, p, fp);
    if (l < 6) return [l, 0];
    var span = scatteredSpan(fname, fp);
    return span <= maxSpan(fp) ? [6, span] : null;
  }
  // The longest stretch a scattered match of the folded pattern may take:
  // half again its length, and at least a fixed slack more.
  function maxSpan(fp) {
    var m = codePoints(fp).length;
    return m + Math.max(F.scatter[0], Math.floor(m / F.scatter[1]));
  }
  // Each way a dot splits the pattern into a module part (not empty) and
  // a name part.
  function splitsOf(p) {
    var out = [];
    for (var at = p.indexOf("."); at >= 0; at = p.indexOf(".", at + 1)) {
      if (at > 0) {
        var m = p.substr(0, at), n = p.substr(at + 1);
        out.push({ m: m, fm: folded(m), n: n, fn: folded(n) });
      }
    }
    return out;
  }
  // An entry's placing as -s places it: [the worse level, the name's level,
  // the module's, the name's span, the module's], compared in that order;
  // a match of the whole name counts its module as exact.
  function placeOf(name, fname, p, fp, splits, moduleRanks) {
    var best = null, whole = rankOf(name, fname, p, fp);
    if (whole) best = [whole[0], whole[0], 0, whole[1], 0];
    for (var s = 0; s < splits.length; s++) {
      var mr = moduleRanks[s];
      if (!mr) continue;
      var nr = rankOf(name, fname, splits[s].n, splits[s].fn);
      if (!nr) continue;
      var key = [Math.max(nr[0], mr[0]), nr[0], mr[0], nr[1], mr[1]];
      if (!best || keyBefore(key, best)) best = key;
    }
    return best;
  }
  function keyBefore(a, b) {
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return a[i] < b[i];
    return false;
  }
  // A pattern with a dot: every entry placed, then sorted by placing and
  // listing order.
  function searchQualified(p) {
    var fp = folded(p), splits = splitsOf(p), d = names.data, byModule = [];
    for (var m = 0; m < d.m.length; m++) {
      var ranks = [], shown = d.m[m][0];
      for (var s = 0; s < splits.length; s++) ranks.push(rankOf(shown, folded(shown), splits[s].m, splits[s].fm));
      byModule.push(ranks);
    }
    var placed = [];
    for (var e = 0; e < names.all.length; e++) {
      if (allowed && !allowed[names.moduleOf[e]]) continue;
      var key = placeOf(names.all[e], names.folded[e], p, fp, splits, byModule[names.moduleOf[e]]);
      if (key) placed.push({ e: e, key: key });
    }
    placed.sort(function (a, b) { return keyBefore(a.key, b.key) ? -1 : keyBefore(b.key, a.key) ? 1 : a.e - b.e; });
    var best = [];
    for (var i = 0; i < placed.length && i < limit; i++) best.push(placed[i].e);
    last = null;
    return { best: best, count: placed.length };
  }
  // The best `limit` names and the number of all that match. The names are
  // in listing order, so each level (and each span of the last) is in order
  // as it is filled: no sort. A longer query narrows the previous one's.
  function searchNames(p) {
    if (splitsOf(p).length > 0) return searchQualified(p);
    var fp = folded(p), candidates = null;
    if (last && last.allowed === allowed && p.indexOf(last.p) === 0 &&
        folded(last.p) === fp.substr(0, last.p.length)) {
      candidates = last.hits;
    }
    var levels = [[], [], [], [], [], []], hits = [], scattered = [];
    var count = candidates ? candidates.length : names.all.length;
    for (var k = 0; k < count; k++) {
      var e = candidates ? candidates[k] : k;
      if (allowed && !allowed[names.moduleOf[e]]) continue;
      var fname = names.folded[e];
      if (!holds(fname, fp)) continue;
      hits.push(e);
      var l = level(names.all[e], fname, p, fp);
      if (l < 6) levels[l].push(e); else scattered.push(e);
    }
    last = { p: p, hits: hits, allowed: allowed };
    var best = [];
    for (var l = 0; l < 6 && best.length < limit; l++) {
      for (var i = 0; i < levels[l].length && best.length < limit; i++) best.push(levels[l][i]);
    }
    // Scattered: those close enough, by span, then in order; spans are
    // short whole numbers. All are counted, so each needs its span.
    var bySpan = [], close = 0, bound = maxSpan(fp);
    for (var j = 0; j < scattered.length; j++) {
      var span = scatteredSpan(names.folded[scattered[j]], fp);
      if (span > bound) continue;
      close++;
      if (best.length < limit) (bySpan[span] = bySpan[span] || []).push(scattered[j]);
    }
    for (var s = 0; s < bySpan.length && best.length < limit; s++) {
      if (!bySpan[s]) continue;
      for (var t = 0; t < bySpan[s].length && best.length < limit; t++) best.push(bySpan[s][t]);
    }
    return { best: best, count: hits.length - scattered.length + close };
  }

  // The query's words, folded, as the export cut the texts into words.
  function wordsOf(text) {
    var words = [], word = "", f = folded(text, true) + " ";
    for (var i = 0; i < f.length; i++) {
      var c = f.charCodeAt(i);
      if (isWordChar(c)) { word += f[i]; } else if (word) { words.push(word); word = ""; }
    }
    return words;
  }
  function keyOf(word) {
    var utf8 = new TextEncoder().encode(Array.from(word).slice(0, 2).join("")), key = "";
    for (var i = 0; i < utf8.length; i++) key += (utf8[i] < 16 ? "0" : "") + utf8[i].toString(16);
    return key;
  }
  // A word as the export indexed it: its first F.indexedChars characters.
  function indexedPart(word) {
    var chars = Array.from(word);
    return chars.length > F.indexedChars ? chars.slice(0, F.indexedChars).join("") : word;
  }
  // What the text search cannot answer of a query as -k would, to say
  // beside the results: a query word is cut at blanks, as -k cuts it, and
  // one holding signs is looked for by its words apart; words of one
  // letter and words of signs alone are not indexed; a long word is looked
  // for by its first letters; and a word may stand where the chunks do not
  // reach: deep inside a longer word (names.js "e", beyond the depths "d"),
  // or past a long word's indexed letters (names.js "c", the first place
  // of each pair there).
  function limitsOf(query) {
    var out = [], tokens = query.split(/\s+/), data = names.data;
    if (data.e && !names.deep) {
      names.deep = {};
      data.e.forEach(function (key) { names.deep[key] = true; });
    }
    for (var t = 0; t < tokens.length; t++) {
      if (!tokens[t]) continue;
      var ws = wordsOf(tokens[t]);
      if (ws.length === 0) { out.push("\u201c" + tokens[t] + "\u201d (no letter or digit)"); continue; }
      if (ws.length > 1 || ws[0] !== folded(tokens[t], true)) {
        out.push("\u201c" + tokens[t] + "\u201d (it holds signs: its words are looked for apart)");
      }
      for (var w = 0; w < ws.length; w++) {
        var n = Array.from(ws[w]).length, key = n < 2 ? "" : keyOf(ws[w]);
        if (n < 2) out.push("\u201c" + ws[w] + "\u201d (one letter)");
        else if (n > F.indexedChars) out.push("\u201c" + indexedPart(ws[w]) + "\u2026\u201d (a word is searched by its first " + F.indexedChars + " letters)");
        else if (names.deep && names.deep[key]) out.push("\u201c" + ws[w] + "\u201d (" + deepLimit(data.d) + ")");
        else if (data.c && data.c[key] !== undefined && n > F.indexedChars - data.c[key]) {
          out.push("\u201c" + ws[w] + "\u201d (not looked for past the first " + F.indexedChars + " letters of a longer word)");
        }
      }
    }
    return out;
  }
  // Where the chunks look for a word inside a longer one, by their depths
  // [short words', long words'] (0 for the whole word).
  function deepLimit(d) {
    var within = function (n) {
      return n === 1 ? "only at its start" : "only where it begins within its first " + n + " letters";
    };
    if (d[0] === 0) return "inside a word of over " + F.longWordChars + " letters, found here " + within(d[1]);
    return "inside a longer word, found here " + within(d[0]) +
        (d[1] !== d[0] ? ", or " + within(d[1]) + " of a word of over " + F.longWordChars + " letters" : "");
  }
  // The entries holding, for every word, a word that holds it; null
  // while a chunk is still loading. Entries are sorted numbers. Each
  // entry counts the query words it holds, once a word (a stamp says
  // which word counted it last), in typed arrays: a common word's
  // thousands of entries cost a pass over them, no object of them.
  function searchTexts(words) {
    var n = names.all.length, held = new Uint16Array(n), stamp = new Int32Array(n), needed = 0;
    for (var w = 0; w < words.length; w++) {
      var word = indexedPart(words[w]);
      if (Array.from(word).length < 2) continue;
      var key = keyOf(word), chunk = names.keys[key] ? chunks[key] : {};
      if (chunk === undefined) { load(F.chunkPrefix + key + F.scriptSuffix); return null; }
      needed++;
      var waiting = false;
      for (var candidate in chunk) {
        if (candidate.indexOf(word) < 0) continue;
        var gaps = chunk[candidate], e = 0;
        if (gaps === 0) {
          // A common word: its entries are in the chunk of its first pair.
          var home = keyOf(candidate);
          if (chunks[home] === undefined) { load(F.chunkPrefix + home + F.scriptSuffix); waiting = true; continue; }
          gaps = chunks[home][candidate];
        }
        for (var g = 0; g < gaps.length; g++) {
          e += gaps[g];
          if (stamp[e] !== needed) { stamp[e] = needed; held[e]++; }
        }
      }
      if (waiting) return null;
      // As -k: a word may stand in the entry's qualified name instead,
      // its module's or its own (a word holds no dot).
      var q = qualifiedAsText();
      for (var m = 0, first = 0; m < q.modules.length; first += names.data.n[m].length, m++) {
        var whole = q.modules[m].indexOf(word) >= 0;
        for (var i = first; i < first + names.data.n[m].length; i++) {
          if ((whole || q.names[i].indexOf(word) >= 0) && stamp[i] !== needed) { stamp[i] = needed; held[i]++; }
        }
      }
    }
    var result = [];
    if (needed === 0) return result;
    for (var i = 0; i < n; i++) {
      if (held[i] === needed && (!allowed || allowed[names.moduleOf[i]])) result.push(i);
    }
    return result;
  }
  // A query's words, and its m:PATTERN words apart: the modules whose name
  // holds one of the patterns, in any letter case, as -m keeps them. The
  // same patterns keep the same array, so a longer query still narrows the
  // one before.
  var filterKey = "";
  function filterOf(query) {
    var rest = [], patterns = [];
    query.split(/\s+/).forEach(function (token) {
      if (token.length > 2 && token.substr(0, 2).toLowerCase() === "m:") patterns.push(folded(token.substr(2)));
      else if (token) rest.push(token);
    });
    var key = patterns.join("\n");
    if (key !== filterKey) {
      filterKey = key;
      allowed = patterns.length === 0 ? null : names.data.m.map(function (m) {
        var fm = folded(m[0]);
        return patterns.some(function (p) { return fm.indexOf(p) >= 0; });
      });
    }
    return rest.join(" ");
  }
  // The modules and names folded as texts are, made once.
  function qualifiedAsText() {
    if (!names.asText) {
      var modules = names.data.m.map(function (m) { return folded(m[0], true); });
      names.asText = { modules: modules, names: names.all.map(function (n) { return folded(n, true); }) };
    }
    return names.asText;
  }
  // The piece of an entry's excerpt text (the one at `place` in `bucket`)
  // that holds a word of the query: the first, or a later one, loaded in
  // turn while none before holds one; null while one is loading.
  // The text and its folded form, folded once: the next keystroke asks
  // for the same texts.
  var foldedTexts = {};
  function textWith(bucket, place, words) {
    var count = (pieces[bucket] || {})[place] || 0;
    for (var k = 0; k <= count; k++) {
      var key = bucket + "-" + place + "-" + k, text = k === 0 ? texts[bucket][place] : texts[key];
      if (text === undefined) { load(F.bucketPrefix + key + F.scriptSuffix); return null; }
      var ftext = foldedTexts[key];
      if (ftext === undefined) ftext = foldedTexts[key] = folded(text, true);
      for (var w = 0; w < words.length; w++) if (ftext.indexOf(words[w]) >= 0) return [text, ftext];
    }
    return [texts[bucket][place], foldedTexts[bucket + "-" + place + "-0"]];
  }
  // Around the first word of the query in the text (`ftext` folded), the
  // word marked: a node list, every piece as text.
  function excerpt(text, ftext, words) {
    var at = -1, length = 0;
    for (var w = 0; w < words.length && at < 0; w++) {
      at = ftext.indexOf(words[w]);
      length = words[w].length;
    }
    if (at < 0) { at = 0; length = 0; }
    // Cut between words: the first blank at or after 60 characters before
    // the word, the last one within 60 after it.
    var start = Math.max(0, at - 60), end = Math.min(text.length, at + length + 60);
    if (start > 0) {
      var blank = text.slice(start, at).search(/\s/);
      start = blank < 0 ? at : start + blank + 1;
    }
    if (end < text.length) {
      var tail = text.slice(at + length, end), last = Math.max(tail.lastIndexOf(" "), tail.lastIndexOf("\n"));
      end = last < 0 ? at + length : at + length + last;
    }
    var before = (start > 0 ? "\u2026" : "") + text.substring(start, at);
    var after = text.substring(at + length, end) + (end < text.length ? "\u2026" : "");
    var mark = document.createElement("mark");
    mark.textContent = text.substr(at, length);
    return [document.createTextNode(before.replace(/\s+/g, " ")), mark,
            document.createTextNode(after.replace(/\s+/g, " "))];
  }

  // The search box as an ARIA combobox over one listbox: the name results,
  // then the text results, each an option; the arrow keys move the
  // selection through them all ("and N more" too, which opens the rest),
  // Enter opens the selected one (else the first), Escape clears.
  function start() {
    var box = document.getElementById("search");
    var list = document.getElementById("results");
    var textList = document.getElementById("texts");
    if (!box || !list || !textList) return;
    var options = [];     // the options in order, names then texts
    var selected = -1;    // the selected option's place, -1 for none
    var expanded = { names: false, texts: false };
    function option(li) {
      li.setAttribute("role", "option");
      li.setAttribute("aria-selected", "false");
      li.id = "q-option-" + options.length;
      options.push(li);
      return li;
    }
    function item(text, href, extra, into, summary) {
      var li = option(document.createElement("li"));
      var link = document.createElement("a");
      link.href = href;
      link.textContent = text;
      link.tabIndex = -1;
      li.appendChild(link);
      if (summary) {
        var line = document.createElement("div");
        line.className = "summary";
        line.textContent = summary;
        li.appendChild(line);
      }
      if (extra) {
        var p = document.createElement("div");
        p.className = "excerpt";
        for (var i = 0; i < extra.length; i++) p.appendChild(extra[i]);
        li.appendChild(p);
      }
      into.appendChild(li);
    }
    // "and N more": an option that opens the rest of its list, a button
    // for the mouse as Enter is for the keyboard.
    function more(text, which, into) {
      var li = option(document.createElement("li"));
      li.className = "more open";
      li.setAttribute("data-expand", which);
      var button = document.createElement("button");
      button.type = "button";
      button.tabIndex = -1;
      button.textContent = text;
      // The box keeps the focus: the keys go on where the mouse left them.
      button.addEventListener("mousedown", function (event) { event.preventDefault(); });
      button.addEventListener("click", function () { activate(li); });
      li.appendChild(button);
      into.appendChild(li);
    }
    function note(text, into) {
      var li = document.createElement("li");
      li.className = "more";
      li.setAttribute("role", "presentation");
      li.textContent = text;
      into.appendChild(li);
    }
    function select(at) {
      if (selected >= 0 && options[selected]) {
        options[selected].setAttribute("aria-selected", "false");
        options[selected].classList.remove("selected");
      }
      selected = at;
      if (at < 0 || !options[at]) {
        selected = -1;
        box.removeAttribute("aria-activedescendant");
        return;
      }
      options[at].setAttribute("aria-selected", "true");
      options[at].classList.add("selected");
      box.setAttribute("aria-activedescendant", options[at].id);
      options[at].scrollIntoView({ block: "nearest" });
    }
    function activate(li) {
      var which = li.getAttribute("data-expand");
      if (which) {
        var at = options.indexOf(li);
        expanded[which] = true;
        show();
        select(Math.min(at, options.length - 1));  // the first of those it opened
        return;
      }
      window.location.href = li.querySelector("a").href;
    }
    // The query whose results are all shown, for tests and tools.
    function done() {
      list.setAttribute("data-done", box.value);
      box.setAttribute("aria-expanded", options.length > 0 ? "true" : "false");
    }
    function show() {
      rerun = null;  // only the query typed last waits for its scripts
      list.removeAttribute("data-done");
      while (list.firstChild) list.removeChild(list.firstChild);
      while (textList.firstChild) textList.removeChild(textList.firstChild);
      var keep = selected;
      select(-1);
      options = [];
      if (box.value === "") { done(); return; }
      if (!names) { load(F.namesFile); rerun = show; return; }
      var query = filterOf(box.value);
      if (query === "") { done(); return; }
      limit = expanded.names ? Infinity : F.nameResults;
      var found = searchNames(query);
      for (var i = 0; i < found.best.length; i++) {
        var n = found.best[i], e = entryOf(n);
        item(e.shown, e.href, null, list, (names.data.u[e.module] || [])[names.localOf[n]]);
      }
      if (found.count > found.best.length) {
        more("and " + (found.count - found.best.length) + " more", "names", list);
      }
      var words = wordsOf(query);
      var inTexts = searchTexts(words);
      if (inTexts === null) { rerun = show; return; }
      var limits = limitsOf(query);
      if (limits.length > 0) {
        note("Not searched in full here: " + limits.join(", ") + ". quibbet-lookup -k finds them.", textList);
        textList.lastChild.className = "more left-out";
      }
      if (inTexts.length > 0) note("in the texts:", textList);
      var shownTexts = expanded.texts ? inTexts.length : Math.min(inTexts.length, textLimit);
      for (var t = 0; t < shownTexts; t++) {
        var n = inTexts[t], entry = entryOf(n);
        var extra = null;
        if (t < textLimit) {  // excerpts for the first results; the rest by name
          var at = bucketOf(n), bucket = at[0];
          if (texts[bucket] === undefined) {
            load(F.bucketPrefix + bucket + F.scriptSuffix);
            rerun = show;
            return;
          }
          var text = textWith(bucket, at[1], words);
          if (text === null) { rerun = show; return; }
          extra = excerpt(text[0], text[1], words);
        }
        item(entry.shown, entry.href, extra, textList);
      }
      if (inTexts.length > shownTexts) {
        more("and " + (inTexts.length - shownTexts) + " more in the texts", "texts", textList);
      }
      if (found.count === 0 && inTexts.length === 0) note("nothing matches", list);
      if (keep >= 0) select(Math.min(keep, options.length - 1));
      done();
    }
    // The page's address carries the query (?q=...), so that a search, a
    // module filter too, can be shared as a link.
    var sharing = null;
    function share() {
      clearTimeout(sharing);
      sharing = setTimeout(shareNow, 300);  // once the typing pauses: history has a rate limit
    }
    function shareNow() {
      try {
        var address = location.pathname + (box.value ? "?q=" + encodeURIComponent(box.value) : "") + location.hash;
        history.replaceState(null, "", address);
      } catch (error) {
        // A browser that keeps a file:// address as it is: the search works all the same.
      }
    }
    function wake() { if (!names) load(F.namesFile); }
    box.addEventListener("focus", wake);
    box.addEventListener("input", function () {
      expanded = { names: false, texts: false };
      selected = -1;
      show();
      share();
    });
    box.addEventListener("keydown", function (event) {
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        if (options.length === 0) return;
        var step = event.key === "ArrowDown" ? 1 : -1;
        select(Math.max(-1, Math.min(options.length - 1, selected + step)));
      } else if (event.key === "Enter") {
        var li = selected >= 0 ? options[selected] : options[0];
        if (!li) return;
        event.preventDefault();
        if (selected < 0 && li.getAttribute("data-expand")) return;
        activate(li);
      } else if (event.key === "Escape") {
        event.preventDefault();
        box.value = "";
        expanded = { names: false, texts: false };
        selected = -1;
        show();
        share();
      }
    });
    document.addEventListener("keydown", function (event) {
      if (event.key === "/" && document.activeElement !== box) {
        event.preventDefault();
        box.focus();
      }
    });
    var asked = /[?&]q=([^&#]*)/.exec(location.search);
    if (asked) box.value = decodeURIComponent(asked[1].replace(/\+/g, " "));
    if (box.value !== "") show();
  }
  window.quibbetSearch = function (text) {
    var found = searchNames(text);
    return found.best.map(entryOf);
  };
  // The rules the export shares with this script, for the tests that hold
  // both to one table of cases.
  window.quibbetRules = {
    rank: function (name, p) {
      var r = rankOf(name, folded(name), p, folded(p));
      return r ? { level: r[0], span: r[1] } : null;
    },
    place: function (module, name, p) {
      var splits = splitsOf(p), ranks = [];
      for (var s = 0; s < splits.length; s++) ranks.push(rankOf(module, folded(module), splits[s].m, splits[s].fm));
      var key = placeOf(name, folded(name), p, folded(p), splits, ranks);
      return key ? [key[1], key[3], key[2], key[4]] : null;
    },
    words: wordsOf,
    chunkKey: function (word) { return Array.from(word).length < 2 ? "" : keyOf(word); },
    anchor: anchorOf,
    shown: shownOf
  };
  // An address of a module's first page with the anchor of an entry on a
  // later part (typed, or kept from before the module grew): the names say
  // which part, and the page goes there.
  function followAnchor() {
    var id = decodeURIComponent(location.hash.slice(1));
    if (!id || document.getElementById(id)) return;
    if (!names) {
      var waiting = rerun;  // a search may wait for the names too
      rerun = function () { if (waiting) waiting(); followAnchor(); };
      load(F.namesFile);
      return;
    }
    var page = location.pathname.slice(location.pathname.lastIndexOf("/") + 1);
    for (var m = 0, first = 0; m < names.data.m.length; first += names.data.n[m].length, m++) {
      if (names.data.m[m][1] !== page) continue;
      for (var e = first; e < first + names.data.n[m].length; e++) {
        var href = entryOf(e).href;
        if (href.slice(href.indexOf("#") + 1) === id) { location.replace(href); return; }
      }
    }
  }
  window.addEventListener("hashchange", followAnchor);
  function begin() {
    start();
    followAnchor();
  }
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", begin);
  } else {
    begin();
  }
})();
