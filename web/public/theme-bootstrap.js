// Sets the light or dark theme on the root element before the first paint.
(function () {
  'use strict';
  var root = document.documentElement;
  var query = '(prefers-color-scheme: dark)';
  try {
    var stored = window.localStorage.getItem('lumenvale.theme');
    var mode = stored === 'light' || stored === 'dark' ? stored : 'system';
    var theme = mode === 'system' ? (window.matchMedia(query).matches ? 'dark' : 'light') : mode;
    if (theme === 'dark') root.classList.add('dark');
    else root.classList.remove('dark');
    root.dataset.theme = theme;
    root.dataset.themeMode = mode;
  } catch (error) {
    // Storage refused (or anything else): follow the system, and claim no theme state.
    try {
      var dark = typeof window.matchMedia === 'function' && window.matchMedia(query).matches;
      if (dark) root.classList.add('dark');
      else root.classList.remove('dark');
      delete root.dataset.theme;
      delete root.dataset.themeMode;
    } catch (ignored) {
      // The page must load whatever happens here; the light theme stays.
    }
  }
})();
