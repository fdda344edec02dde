// keys.js -- the game's keys for a screen without a keyboard, and full screen.
//
// A phone shows no keyboard for a canvas, yet the game asks for "+" and "-" on the title, Enter to
// start, Escape to leave and a key after every message. Where the main pointer is a finger, or
// once the page has seen a touch, buttons for these keys appear beside the picture; each queues
// the very key a keyboard gives. A keyboard keeps working beside them.
(function() {
  var keys = document.getElementById('keys');
  var full = document.getElementById('full');
  var coarse = matchMedia('(pointer: coarse)');

  function show() {
    if (!keys.hidden) return;
    keys.hidden = false;
    Scale.fit();
  }
  if (coarse.matches) show();
  coarse.addEventListener('change', function() { if (coarse.matches) show(); });
  window.addEventListener('pointerdown', function(e) { if (e.pointerType == 'touch') show(); }, true);

  keys.addEventListener('pointerdown', function(e) { e.preventDefault(); });  // the focus stays put
  keys.addEventListener('click', function(e) {
    var button = e.target.closest('button');
    if (!button || !button.dataset.code) return;
    if (Module.webKey) Module.webKey(button.dataset.code, button.dataset.key);
  });

  // Full screen, as Alt+Enter switches the desktop game's; the browser allows it only inside the
  // key's or the button's own event. Leaving it by the browser's means is simply followed: the
  // picture fits the window again on the resize that comes with it. A browser without full screen
  // for a page (Safari on an iPhone) shows no button for it, and Alt+Enter does nothing there.
  var root = document.documentElement;
  var canFull = !!(document.fullscreenEnabled && root.requestFullscreen && document.exitFullscreen);
  function quietly(promise) {
    if (promise && promise.catch) promise.catch(function() {});
  }
  function toggleFullScreen() {
    if (!canFull) return;
    if (document.fullscreenElement) quietly(document.exitFullscreen());
    else quietly(root.requestFullscreen());
  }
  window.addEventListener('keydown', function(e) {
    if (e.altKey && !e.ctrlKey && !e.metaKey && (e.code == 'Enter' || e.code == 'NumpadEnter')) {
      e.preventDefault();
      if (!e.repeat) toggleFullScreen();
    }
  });
  full.hidden = !canFull;
  full.addEventListener('click', toggleFullScreen);
})();
