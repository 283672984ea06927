// The lint of the site's script and of its tests under node: names used
// before they are defined, names defined and never used, and comparisons
// that convert their operands.
const globals = require("globals");

const rules = {
  "no-undef": "error",
  "no-unused-vars": ["error", { caughtErrors: "none" }],
  eqeqeq: "error",
  "no-dupe-keys": "error",
  "no-unreachable": "error",
  "no-shadow-restricted-names": "error",
};

module.exports = [
  {
    files: ["site/html/*.js"],
    languageOptions: { ecmaVersion: 2018, sourceType: "script", globals: { ...globals.browser } },
    rules,
  },
  {
    files: ["tests/site/*.js"],
    languageOptions: { ecmaVersion: 2022, sourceType: "script", globals: { ...globals.node } },
    rules,
  },
];
