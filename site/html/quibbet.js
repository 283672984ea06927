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
  // ASCII folds as the engine's own lower case; a long text block by block,
  // so that its ASCII stretches do.
  var nonAscii = /[^\x00-\x7f]/;
  function folded(s, asText) {
    if (!nonAscii.test(s)) return s.toLowerCase();
    if (s.length > 16384) {
      var blocks = [];
      for (var b = 0; b < s.length; b += 16384) blocks.push(folded(s.slice(b, b + 16384), asText));
      return blocks.join("");
    }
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
    // What -k's score measures: each text's and each qualified name's
    // bytes, and their sums by module.
    var lengths = [], nameBytes = [], sums = [];
    for (var s = 0, e = 0; s < data.n.length; s++) {
      var sum = { searched: 0, listed: 0, nameBytes: 0, textBytes: 0 }, moduleBytes = utf8Length(data.m[s][0]);
      for (var j = 0; j < data.n[s].length; j++, e++) {
        var length = (data.t[s] || [])[j] || 0, stored = data.L[s + "." + j];
        var bytes = stored !== undefined ? stored : moduleBytes + 1 + utf8Length(data.n[s][j]);
        lengths.push(length);
        nameBytes.push(bytes);
        sum.listed++;
        sum.nameBytes += bytes;
        if (length > 0) { sum.searched++; sum.textBytes += length; }
      }
      sums.push(sum);
    }
    names = { data: data, all: all, folded: fnames, moduleOf: moduleOf, localOf: localOf, keys: keys,
              asText: null, lengths: lengths, nameBytes: nameBytes, moduleSums: sums };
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
  // three ignoring case, else scattered. Folding keeps a name's length.
  function level(name, fname, p, fp) {
    var at = name.indexOf(p);
    if (at >= 0) return at > 0 ? 2 : p.length === name.length ? 0 : 1;
    at = fname.indexOf(fp);
    if (at >= 0) return at > 0 ? 5 : p.length === name.length ? 3 : 4;
    return 6;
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
  // A word's chunk (SiteFormat::chunkKey): that of its first two
  // characters, or for a word holding "_", of its first pair holding one.
  function keyOf(word) {
    var chars = Array.from(word), at = 0;
    if (word.indexOf("_") >= 0) while (at + 1 < chars.length && chars[at] !== "_" && chars[at + 1] !== "_") at++;
    var utf8 = new TextEncoder().encode(chars.slice(at, at + 2).join("")), key = "";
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
  // The entries holding, for every word, a word that holds it, as -k
  // finds them: in the texts -k reads (names.js "t": an entry of length 0
  // is not read) and the modules kept; null while a chunk is still
  // loading. With them, what -k's score needs of the words: the words
  // looked for, each entry's weighted count of each in its text (from the
  // chunks' counts, each place weighted by how it stands in its word), and
  // how many entries hold each. Entries are sorted numbers. Each entry
  // counts the query words it holds, once a word (a stamp says which word
  // counted it last), in typed arrays: a common word's thousands of
  // entries cost a pass over them, no object of them.
  function searchTexts(words) {
    var n = names.all.length, held = scratch("held", 0, Uint16Array), stamp = scratch("stamp", 0, Int32Array), needed = 0;
    var lengths = names.lengths, looked = [], counts = [], holding = [];
    var ascii = words.every(function (w) { return !/[^\x00-\x7f]/.test(w); });
    for (var w = 0; w < words.length; w++) {
      var word = indexedPart(words[w]);
      if (Array.from(word).length < 2) continue;
      var key = keyOf(word), chunk = names.keys[key] ? chunks[key] : {};
      if (chunk === undefined) { load(F.chunkPrefix + key + F.scriptSuffix); return null; }
      needed++;
      var waiting = false, tf = scratch("tf", w, Float64Array), holders = 0;
      // An entry holds the word: counted once, and among the holders -k
      // counts where it reads it.
      var hold = function (e) {
        stamp[e] = needed;
        held[e]++;
        if (lengths[e] > 0 && (!allowed || allowed[names.moduleOf[e]])) holders++;
      };
      for (var candidate in chunk) {
        var fcandidate = foldedIndexWord(candidate);
        if (fcandidate.indexOf(word) < 0) continue;
        var gaps = chunk[candidate], e = 0;
        if (gaps === 0) {
          // A common word: its entries are in the chunk of its first pair.
          var home = keyOf(fcandidate);
          if (chunks[home] === undefined) { load(F.chunkPrefix + home + F.scriptSuffix); waiting = true; continue; }
          gaps = chunks[home][candidate];
        }
        if (waiting) continue;
        var weight = weightIn(candidate, fcandidate, word, ascii, 0);
        for (var g = 0; g < gaps.length; g++) {
          if (gaps[g] < 0) { tf[e] += (-gaps[g] - 1) * weight; continue; }  // the entry's count
          e += gaps[g];
          tf[e] += weight;
          if (stamp[e] !== needed) hold(e);
        }
      }
      if (waiting) return null;
      // As -k: a word may stand in the entry's qualified name instead,
      // its module's or its own (a word holds no dot).
      var q = qualifiedAsText();
      for (var m = 0, first = 0; m < q.modules.length; first += names.data.n[m].length, m++) {
        if (q.modules[m].indexOf(word) < 0) continue;
        for (var i = first; i < first + names.data.n[m].length; i++) if (stamp[i] !== needed) hold(i);
      }
      var inNames = placesOfWord(q.joinedNames, word), starts = q.joinedNames.starts, owner = 0;
      for (var p = 0; p < inNames.length; p++) {
        while (starts[owner + 1] <= inNames[p]) owner++;
        if (stamp[owner] !== needed) hold(owner);
      }
      looked.push(word);
      counts.push(tf);
      holding.push(holders);
    }
    var result = [];
    for (var r = 0; needed > 0 && r < n; r++) {
      if (held[r] === needed && lengths[r] > 0 && (!allowed || allowed[names.moduleOf[r]])) result.push(r);
    }
    return { entries: result, words: looked, counts: counts, holding: holding, ascii: ascii };
  }

  // Typed arrays of an entry each, by use and slot, reused from one search
  // to the next, zeroed: a keystroke leaves the collector nothing of its
  // own to free. What a search returns in them lasts until the next.
  var pool = {};
  function scratch(use, slot, Type) {
    var key = use + slot, a = pool[key];
    if (a === undefined || a.length !== names.all.length) a = pool[key] = new Type(names.all.length);
    else a.fill(0);
    return a;
  }

  // -k's score (base/Scoring.h), by -k's rules: the same weights, the
  // same fields and the same rounding, so that the two orders are one.
  var R = F.relevance;
  // The score's letters and digits: a word's characters but "_".
  function isLetterOrDigit(c) { return c !== 95 && isWordChar(c); }
  function codeBefore(s, at) {
    if (at === 0) return 32;
    var c = s.charCodeAt(at - 1);
    return c >= 0xdc00 && c <= 0xdfff && at >= 2 ? s.codePointAt(at - 2) : c;
  }
  function codeAfter(s, at) { return at >= s.length ? 32 : s.codePointAt(at); }
  // A place's weight by how it stands: whole, at a word's start (or, for
  // ASCII words, at a capital after a small letter: getTimeout), inside.
  function standing(s, at, length, camel) {
    var before = isLetterOrDigit(codeBefore(s, at)), after = isLetterOrDigit(codeAfter(s, at + length));
    if (!before) return after ? R.atStart : R.whole;
    if (camel && at > 0) {
      var c = s.charCodeAt(at), b = s.charCodeAt(at - 1);
      if (c >= 65 && c <= 90 && b >= 97 && b <= 122) return after ? R.atStart : R.whole;
    }
    return R.inside;
  }
  // Every place of `word` in the folded `f`, overlapping ones too.
  function placesIn(f, word) {
    var places = [];
    for (var at = f.indexOf(word); at >= 0; at = f.indexOf(word, at + 1)) places.push(at);
    return places;
  }
  function weighted(s, places, length, camel) {
    var sum = 0;
    for (var i = 0; i < places.length; i++) sum += standing(s, places[i], length, camel);
    return sum;
  }
  // The same, the places found in `f` (s folded) on the way, added to
  // `from`: no array made.
  function weightIn(s, f, word, camel, from) {
    var sum = from;
    for (var at = f.indexOf(word); at >= 0; at = f.indexOf(word, at + 1)) sum += standing(s, at, word.length, camel);
    return sum;
  }
  // A word of the chunks keeps its ASCII capitals where it is camel case.
  function foldedIndexWord(word) {
    return /[A-Z]/.test(word) ? word.replace(/[A-Z]+/g, function (c) { return c.toLowerCase(); }) : word;
  }
  // Byte offsets of a text's places (sorted code-unit indexes), as -k
  // measures them in the text's UTF-8.
  function byteOffsets(s, places) {
    var out = [], bytes = 0, i = 0;
    for (var p = 0; p < places.length; p++) {
      for (; i < places[p]; i++) {
        var c = s.charCodeAt(i);
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c >= 0xd800 && c <= 0xdbff ? (i++, 4) : 3;
      }
      out.push(bytes);
    }
    return out;
  }
  function utf8Length(s) { return byteOffsets(s, [s.length])[0]; }
  // Whether the bytes between two words let them stand side by side:
  // blanks and line ends only, or a few signs ("copy-file", "copy, file").
  function sideGap(gap) {
    if (gap.length === 0) return false;
    if (/^[ \t\r\n]+$/.test(gap)) return true;
    if (utf8Length(gap) > R.mostSideGap) return false;
    for (var i = 0; i < gap.length; i++) if (isLetterOrDigit(gap.codePointAt(i))) return false;
    return true;
  }
  // Whether the words stand side by side in order somewhere in `s`; for
  // each place of a word only the next place of the following word can do.
  function sideBySide(s, places, lengths) {
    for (var p = 0; p < places[0].length; p++) {
      var at = places[0][p], whole = true;
      for (var w = 0; w + 1 < places.length && whole; w++) {
        var end = at + lengths[w], next = places[w + 1], k = 0;
        while (k < next.length && next[k] <= end) k++;
        whole = k < next.length && sideGap(s.substring(end, next[k]));
        if (whole) at = next[k];
      }
      if (whole) return true;
    }
    return false;
  }
  // How tightly the nearest places of all the words stand: the shortest
  // stretch (in bytes) holding one place of each, against the words' own
  // bytes with a blank between each two.
  function closeness(s, places, words) {
    if (words.length < 2) return 0;
    var all = [], ideal = words.length - 1, sizes = words.map(utf8Length);
    for (var w = 0; w < words.length; w++) {
      if (places[w].length === 0) return 0;
      ideal += sizes[w];
      for (var p = 0; p < places[w].length; p++) all.push([places[w][p], w]);
    }
    all.sort(function (a, b) { return a[0] - b[0] || a[1] - b[1]; });
    var bytes = byteOffsets(s, all.map(function (a) { return a[0]; }));
    var inWindow = new Array(words.length).fill(0), covered = 0, left = 0, best = Infinity;
    for (var right = 0; right < all.length; right++) {
      if (inWindow[all[right][1]]++ === 0) covered++;
      while (covered === words.length) {
        best = Math.min(best, bytes[right] + sizes[all[right][1]] - bytes[left]);
        if (--inWindow[all[left][1]] === 0) covered--;
        left++;
      }
    }
    return Math.min(1, ideal / Math.max(best, 1));
  }
  // An entry's counts of the words in its qualified name and summary, and
  // in its text from `text` (its whole text) or `counts` (the chunks').
  function entryCounts(e, found, text) {
    var d = names.data, m = names.moduleOf[e], local = names.localOf[e];
    var qualified = d.m[m][0] + "." + names.all[e], asText = qualifiedAsText();
    var summary = (d.u[m] || [])[local] || "";
    var fs = asText.summaries[e];
    var c = countsOf(found.words, found.ascii, qualified, asText.modules[m] + "." + asText.names[e], summary, fs,
                     text, text === null ? null : foldedText(e, text), function (w) { return found.counts[w][e]; });
    c.nameLength = names.nameBytes[e];
    c.textLength = names.lengths[e];
    return c;
  }
  // The counts of the words (folded) in each field, each field beside its
  // folded form; the text's from `chunkCount` where the text is null.
  function countsOf(words, ascii, qualified, fq, summary, fs, text, ft, chunkCount) {
    var c = { words: [], closeness: 0, sideBySide: false }, inText = [];
    for (var w = 0; w < words.length; w++) {
      var word = words[w], length = word.length, places = ft === null ? null : placesIn(ft, word);
      inText.push(places);
      c.words.push({
        name: weightIn(qualified, fq, word, ascii, 0),
        summary: weightIn(summary, fs, word, ascii, 0),
        text: places === null ? chunkCount(w) : weighted(text, places, length, ascii)
      });
    }
    if (text !== null && words.length > 1) {
      c.closeness = closeness(text, inText, words);
      c.sideBySide = sideBySide(text, inText, words.map(function (w) { return w.length; }));
    }
    return c;
  }
  var foldedWholeTexts = {};
  function foldedText(e, text) {
    if (foldedWholeTexts[e] === undefined) foldedWholeTexts[e] = folded(text, true);
    return foldedWholeTexts[e];
  }
  // The entries searched, as -k counts them for its score: those read, in
  // the modules kept, with their mean lengths.
  function collectionOf(found) {
    var searched = 0, nameBytes = 0, listed = 0, textBytes = 0, sums = names.moduleSums;
    for (var m = 0; m < sums.length; m++) {
      if (allowed && !allowed[m]) continue;
      searched += sums[m].searched;
      listed += sums[m].listed;
      nameBytes += sums[m].nameBytes;
      textBytes += sums[m].textBytes;
    }
    return { entries: searched, meanNameLength: listed > 0 ? nameBytes / listed : 1,
             meanTextLength: searched > 0 ? Math.max(1, textBytes / searched) : 1, holding: found.holding };
  }
  function idfs(collection) {
    var n = collection.entries;
    return collection.holding.map(function (df) { return Math.log(1 + (n - df + 0.5) / (df + 0.5)); });
  }
  function saturated(tf) { return tf / (R.k1 + tf); }
  // A word's part of the sum, its counts divided by the field's norms.
  function part(idf, name, summary, text, nameNorm, textNorm) {
    return idf * (R.nameWeight * saturated(name / nameNorm) + R.summaryWeight * saturated(summary) +
                  R.textWeight * saturated(text / textNorm));
  }
  function score(c, collection) {
    var nameNorm = 1 - R.nameB + R.nameB * c.nameLength / collection.meanNameLength;
    var textNorm = 1 - R.textB + R.textB * c.textLength / collection.meanTextLength;
    var idf = idfs(collection), sum = 0;
    for (var w = 0; w < c.words.length; w++) {
      sum += part(idf[w], c.words[w].name, c.words[w].summary, c.words[w].text, nameNorm, textNorm);
    }
    sum *= 1 + R.near * c.closeness + R.sideBySide * (c.sideBySide ? 1 : 0);
    return Math.round(sum * 1e6) / 1e6;
  }
  // The same from the chunks' counts, for every entry found at each key:
  // no object made an entry.
  // A word holds no dot: its places in a qualified name are those in the
  // module, then those in the name, and each stands there as in the whole
  // (the dot is no letter); the module's weight is found once a module.
  function baseScore(e, found, collection, idf, fields) {
    var m = names.moduleOf[e], words = found.words.length;
    var nameNorm = 1 - R.nameB + R.nameB * names.nameBytes[e] / collection.meanNameLength;
    var textNorm = 1 - R.textB + R.textB * names.lengths[e] / collection.meanTextLength;
    var sum = 0;
    for (var w = 0; w < words; w++) {
      var f = fields[w], name = f.names.hit[e] ? f.names.sums[e] : f.moduleWeight(m);
      var summary = f.summaries.hit[e] ? f.summaries.sums[e] : 0;
      sum += part(idf[w], name, summary, found.counts[w][e], nameNorm, textNorm);
    }
    return Math.round(sum * 1e6) / 1e6;
  }
  // Each query word's weighted places in every entry's qualified name and
  // summary, found at once: a name's sum starts at its module's weight,
  // found once a module.
  function fieldsOf(found) {
    var asText = qualifiedAsText(), d = names.data;
    return found.words.map(function (word, w) {
      var modules = new Float64Array(d.m.length).fill(-1);
      var moduleWeight = function (m) {
        if (modules[m] < 0) modules[m] = weightIn(d.m[m][0], asText.modules[m], word, found.ascii, 0);
        return modules[m];
      };
      return { moduleWeight: moduleWeight,
               names: placesInField(asText.joinedNames, word, found.ascii,
                                    function (e) { return moduleWeight(names.moduleOf[e]); }, "names" + w),
               summaries: placesInField(asText.joinedSummaries, word, found.ascii, function () { return 0; },
                                        "summaries" + w) };
    });
  }
  // An entry's whole text: its bucket's piece and every further piece;
  // null while one is loading.
  function wholeText(e) {
    var at = bucketOf(e), bucket = at[0], place = at[1];
    if (texts[bucket] === undefined) { load(F.bucketPrefix + bucket + F.scriptSuffix); return null; }
    var count = (pieces[bucket] || {})[place] || 0, out = texts[bucket][place];
    for (var k = 1; k <= count; k++) {
      var key = bucket + "-" + place + "-" + k;
      if (texts[key] === undefined) { load(F.bucketPrefix + key + F.scriptSuffix); return null; }
      out += texts[key];
    }
    return out;
  }
  // The entries found, best first as -k orders them, ties in listing
  // order: the first `wanted` of them exactly; null while a text they need
  // is loading. A word alone is scored from the chunks' counts. Several
  // words are scored by their places in the texts too, which can raise a
  // score by at most a factor of 1 + near + side by side: the texts are
  // read best first by the chunks' score, until no entry left unread could
  // reach the last of those wanted.
  var exactScores = {};  // by query, by entry
  var rankedTexts = {};  // the last query's order, by its key
  function ranked(found, query, wanted) {
    ranked.cut = false;
    if (found.entries.length === 0) return [];
    var collection = collectionOf(found), entries = found.entries, idf = idfs(collection);
    var base = scratch("base", 0, Float64Array);
    var fields = fieldsOf(found);
    for (var i = 0; i < entries.length; i++) base[entries[i]] = baseScore(entries[i], found, collection, idf, fields);
    var before = function (a, b) { return base[b] - base[a] || a - b; };
    // The best first, as many as are shown or read; the rest in any order,
    // counted only, until they are asked for.
    var several = found.words.length > 1, best = Math.min(entries.length, several ? Math.max(wanted, F.mostScoredTexts) + 1 : wanted);
    var byBase = best >= entries.length / 4 ? entries.slice().sort(before) : firstOf(entries, best, base);
    if (!several) return byBase;
    var exact = exactScores[query] || (exactScores = {}, exactScores[query] = {});
    var most = 1 + R.near + R.sideBySide, sure = [];
    for (var r = 0; r < byBase.length; r++) {
      var e = byBase[r];
      if (sure.length >= wanted && sure[wanted - 1][0] > base[e] * most + 1e-6) break;
      if (r >= Math.max(wanted, F.mostScoredTexts)) { ranked.cut = true; break; }
      if (exact[e] === undefined) {
        var text = wholeText(e);
        if (text === null) return null;
        exact[e] = score(entryCounts(e, found, text), collection);
      }
      sure.push([exact[e], e]);
      sure.sort(function (a, b) { return b[0] - a[0] || a[1] - b[1]; });
    }
    var out = sure.map(function (s) { return s[1]; }), taken = {};
    out.forEach(function (e) { taken[e] = true; });
    return out.concat(byBase.filter(function (e) { return !taken[e]; }));
  }
  // The `count` best of the entries by `score` (ties in listing order)
  // in order, then the others as they come.
  function firstOf(entries, count, score) {
    var top = [], rest = [];
    for (var i = 0; i < entries.length; i++) {
      var e = entries[i], s = score[e];
      if (top.length === count) {
        var last = top[count - 1];
        if (s < score[last] || (s === score[last] && e > last)) { rest.push(e); continue; }
        rest.push(top.pop());
      }
      var at = top.length;
      while (at > 0 && (score[top[at - 1]] < s || (score[top[at - 1]] === s && top[at - 1] > e))) at--;
      top.splice(at, 0, e);
    }
    return top.concat(rest);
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
  // Between ASCII neighbours a place's standing is found from a table.
  var asciiLetterOrDigit = new Uint8Array(128);
  for (var code = 0; code < 128; code++) asciiLetterOrDigit[code] = code !== 95 && alnum[code] ? 1 : 0;
  // One field of every entry at once: its strings joined by line feeds, as
  // they are and folded, and where each entry's starts.
  function joined(strings, foldedJoin) {
    var starts = new Int32Array(strings.length + 1);
    for (var i = 0; i < strings.length; i++) starts[i + 1] = starts[i] + strings[i].length + 1;
    return { raw: strings.join("\n"), folded: foldedJoin, starts: starts, recent: [] };
  }
  // The places found by a search of a whole field, before they are kept.
  var placesFound = new Int32Array(1024);
  // Where `word` stands in a field's folded strings, in order. The words
  // of the last queries keep their places: a word typed on from one of
  // them is looked for only where that one stands, so a keystroke after
  // the second letter checks those places, not the whole field.
  function placesOfWord(field, word) {
    var from = null, recent = field.recent;
    for (var r = 0; r < recent.length; r++) {
      var known = recent[r].word;
      if (known === word) return recent[r].places;
      if (known.length < word.length && word.lastIndexOf(known, 0) === 0 &&
          (from === null || known.length > from.word.length)) from = recent[r];
    }
    var f = field.folded, length = word.length, places;
    if (from !== null) {
      var before = from.places, kept = 0, checked = from.word.length;
      places = new Int32Array(before.length);
      for (var i = 0; i < before.length; i++) {
        var at = before[i], k = checked;
        while (k < length && f.charCodeAt(at + k) === word.charCodeAt(k)) k++;
        if (k === length) places[kept++] = at;
      }
      places = places.subarray(0, kept);
    } else {
      var count = 0, all = placesFound;
      for (var at = f.indexOf(word); at >= 0; at = f.indexOf(word, at + 1)) {
        if (count === all.length) {
          var grown = new Int32Array(count * 2);
          grown.set(all);
          all = placesFound = grown;
        }
        all[count++] = at;
      }
      places = all.slice(0, count);
    }
    recent.push({ word: word, places: places });
    if (recent.length > 6) recent.shift();
    return places;
  }
  // The weighted places of `word` in every entry's string of a field: a
  // line feed stands as no letter does, so each place stands as it does
  // in its own string. An entry's sum starts at first(e), taken at its
  // first place; entries without a place are left out of `sums` (their
  // sum is first(e)).
  function placesInField(field, word, camel, first, slot) {
    var sums = scratch("sums", slot, Float64Array), hit = scratch("hit", slot, Uint8Array), e = 0;
    var raw = field.raw, starts = field.starts, length = word.length, end = raw.length;
    var places = placesOfWord(field, word), table = asciiLetterOrDigit;
    var whole = R.whole, atStart = R.atStart, inside = R.inside;
    for (var p = 0; p < places.length; p++) {
      var at = places[p];
      while (starts[e + 1] <= at) e++;
      if (!hit[e]) { hit[e] = 1; sums[e] = first(e); }
      var b = at === 0 ? 32 : raw.charCodeAt(at - 1), a = at + length >= end ? 32 : raw.charCodeAt(at + length);
      if (b >= 128 || a >= 128) {
        sums[e] += standing(raw, at, length, camel);
      } else if (!table[b] || (camel && b >= 97 && b <= 122 && raw.charCodeAt(at) >= 65 && raw.charCodeAt(at) <= 90)) {
        sums[e] += table[a] ? atStart : whole;
      } else {
        sums[e] += inside;
      }
    }
    return { sums: sums, hit: hit };
  }
  // The modules and names folded as texts are, made once.
  function qualifiedAsText() {
    if (!names.asText) {
      var modules = names.data.m.map(function (m) { return folded(m[0], true); });
      // The summaries folded at once, joined: one pass over them all.
      var flat = [], d = names.data;
      for (var m = 0; m < d.n.length; m++) {
        for (var i = 0; i < d.n[m].length; i++) flat.push((d.u[m] || [])[i] || "");
      }
      var joinedSummaries = folded(flat.join("\n"), true);
      var fnames = names.all.map(function (n) { return folded(n, true); });
      names.asText = { modules: modules, names: fnames, summaries: joinedSummaries.split("\n"),
                       joinedNames: joined(names.all, fnames.join("\n")),
                       joinedSummaries: joined(flat, joinedSummaries) };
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
      var foundTexts = searchTexts(words);
      if (foundTexts === null) { rerun = show; return; }
      // The order once made is kept while the query stays: the page shows
      // itself again each time a script it waits for comes.
      var rankKey = words.join(" ") + "\n" + filterKey + "\n" + expanded.texts;
      var inTexts = rankedTexts.key === rankKey ? rankedTexts.list :
          ranked(foundTexts, words.join(" ") + "\n" + filterKey, expanded.texts ? foundTexts.entries.length : textLimit);
      if (inTexts === null) { rerun = show; return; }
      rankedTexts = { key: rankKey, list: inTexts };
      var limits = limitsOf(query);
      if (limits.length > 0) {
        note("Not searched in full here: " + limits.join(", ") + ". quibbet-lookup -k finds them.", textList);
        textList.lastChild.className = "more left-out";
      }
      if (ranked.cut) {
        note("Ordered by the texts of the best " + F.mostScoredTexts + " of them, as -k orders them; quibbet-lookup -k orders all.", textList);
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
    // The text search over the site's own data, once names.js and the
    // chunks it asks for are loaded: the entries holding every word of a
    // query, null while a chunk is still to come.
    textsFound: function (query) {
      var found = searchTexts(wordsOf(query));
      return found && found.entries;
    },
    entry: entryOf,
    bucket: bucketOf,
    nameOf: function (e) { return names.data.m[names.moduleOf[e]][0] + "." + names.all[e]; },
    entryNamed: function (module, name) {
      for (var e = 0; e < names.all.length; e++) {
        if (names.all[e] === name && names.data.m[names.moduleOf[e]][0] === module) return e;
      }
      return -1;
    },
    // -k's scores of entries {module, name, summary, text} for a query of
    // words cut at blanks, the entries the whole collection searched.
    scores: function (query, entries) {
      var words = query.split(/\s+/).filter(Boolean).map(function (w) { return folded(w, true); });
      var ascii = words.every(function (w) { return !/[^\x00-\x7f]/.test(w); });
      var nameBytes = 0, textBytes = 0, holding = words.map(function () { return 0; });
      var prepared = entries.map(function (x) {
        var qualified = x.module + "." + x.name, p = { qualified: qualified, fq: folded(qualified, true),
          fs: folded(x.summary, true), ft: folded(x.text, true) };
        nameBytes += utf8Length(qualified);
        textBytes += utf8Length(x.text);
        words.forEach(function (w, i) { if (p.ft.indexOf(w) >= 0 || p.fq.indexOf(w) >= 0) holding[i]++; });
        return p;
      });
      var collection = { entries: entries.length, meanNameLength: entries.length ? nameBytes / entries.length : 1,
                         meanTextLength: entries.length ? Math.max(1, textBytes / entries.length) : 1, holding: holding };
      return entries.map(function (x, i) {
        var p = prepared[i], c = countsOf(words, ascii, p.qualified, p.fq, x.summary, p.fs, x.text, p.ft, null);
        c.nameLength = utf8Length(p.qualified);
        c.textLength = utf8Length(x.text);
        return score(c, collection);
      });
    },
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
