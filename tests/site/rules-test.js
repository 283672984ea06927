// node rules-test.js QUIBBET_JS CASES_JSON: runs the exported site's
// script with no page around it and holds its ranking, word, chunk-key,
// anchor and display rules to the table of cases the C++ tests use.
"use strict";
const fs = require("fs");
const path = require("path");
const [scriptPath, casesPath, siteDir] = process.argv.slice(2);

// Just enough of a browser for the script to load: it finds no search box,
// and a script it asks for runs at once from the site's directory.
globalThis.window = globalThis;
globalThis.addEventListener = () => {};
globalThis.location = { hash: "", search: "", pathname: "/index.html" };
function run(file) {
  new Function(fs.readFileSync(file, "utf8"))();
}
globalThis.document = {
  readyState: "complete",
  getElementById: () => null,
  addEventListener: () => {},
  createElement: () => ({}),
  head: {
    appendChild: (script) => {
      run(path.join(siteDir, script.src));
      if (script.onload) script.onload();
    },
  },
};
// The script as the export wrote it, run as a page would run it.
run(scriptPath);
const rules = globalThis.quibbetRules;
const cases = JSON.parse(fs.readFileSync(casesPath, "utf8"));

let failures = 0;
function expect(label, got, want) {
  const g = JSON.stringify(got), w = JSON.stringify(want);
  if (g !== w) {
    failures++;
    console.error(`${label}: got ${g}, want ${w}`);
  }
}

for (const c of cases.ranking) {
  const r = rules.rank(c.name, c.pattern);
  expect(`rank ${c.pattern} ${c.name}`, r ? [r.level, r.span] : null, c.rank);
}
for (const c of cases.placing) {
  expect(`place ${c.pattern} ${c.module}.${c.name}`, rules.place(c.module, c.name, c.pattern), c.placing);
}
for (const c of cases.words) expect(`words ${c.text}`, rules.words(c.text), c.words);
for (const c of cases.chunkKeys) expect(`chunk key ${c.word}`, rules.chunkKey(c.word), c.key);
for (const c of cases.anchors) expect(`anchor ${c.name}`, rules.anchor(c.name), c.derived);
for (const c of cases.shown) expect(`shown ${c.name}`, rules.shown(c.module, c.name), c.shown);

for (const c of cases.scores) expect(`scores ${c.query}`, rules.scores(c.query, c.entries), c.scores);

// The text search and where an entry's page and text are, over the
// export of the examples and a generated module of two parts.
if (siteDir) {
  run(path.join(siteDir, "names.js"));
  for (const c of cases.texts.entries) {
    const e = rules.entryNamed(c.module, c.name);
    const entry = rules.entry(e);
    expect(`entry ${c.module}.${c.name}`, [entry.shown, entry.href, rules.bucket(e)],
           [c.shown, c.href, c.bucket]);
  }
  for (const c of cases.texts.found) {
    // A chunk asked for is loaded before the call returns: the next finds.
    let found = null;
    for (let tries = 0; found === null && tries < 10; tries++) found = rules.textsFound(c.query);
    expect(`texts ${c.query}`, (found || []).map(rules.nameOf), c.entries);
  }
}

const total = (siteDir ? cases.texts.entries.length + cases.texts.found.length : 0) +
              cases.scores.length + cases.ranking.length + cases.placing.length + cases.words.length + cases.chunkKeys.length +
              cases.anchors.length + cases.shown.length;
if (failures > 0) {
  console.error(`${failures} of ${total} cases differ from the export's rules`);
  process.exit(1);
}
console.log(`the script's rules agree with the export's on ${total} cases`);
