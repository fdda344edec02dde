// keys.js -- the game's keys for a screen without a keyboard, and full screen.
//
// A phone shows no keyboard for a canvas, yet the game asks for "+" and "-" on the title, Enter to
// start, Escape to leave and a key after every message. On any sign of a touch screen (a finger
// among the pointers, touch points, or a first touch) buttons for these keys appear beside the
// picture; each queues the very key a keyboard gives. A keyboard keeps working beside them. Once
// the game has ended they do nothing, and the page hides them (index.html).
(function() {
  var keys = document.getElementById('keys');
  var full = document.getElementById('full');
  var finger = matchMedia('(any-pointer: coarse)');
  var wanted = false;
  // The fingers on the screen now, as pointer events and touch events count them: a browser may
  // send either or both.
  var pointers = {}, touches = 0;

  function down() {
    for (var id in pointers) return true;
    return touches > 0;
  }
  // The buttons push the picture aside. Under a finger that draws it must not move, or its rail
  // would jump: buttons a first touch asks for appear once every finger has lifted, after the
  // game has taken the lift where the finger was.
  function show() {
    wanted = true;
    if (!keys.hidden || document.body.dataset.ended || down()) return;
    keys.hidden = false;
    Scale.fit();
  }
  function lifted() {
    if (wanted && !down()) setTimeout(show, 0);
  }
  if (finger.matches || navigator.maxTouchPoints > 0) show();
  finger.addEventListener('change', function() { if (finger.matches) show(); });
  window.addEventListener('pointerdown', function(e) {
    if (e.pointerType != 'touch') return;
    if (e.isPrimary) pointers = {};  // the first finger down: none is left from before
    pointers[e.pointerId] = true;
    show();
  }, true);
  function pointerUp(e) {
    if (e.pointerType != 'touch') return;
    delete pointers[e.pointerId];
    lifted();
  }
  window.addEventListener('pointerup', pointerUp, true);
  window.addEventListener('pointercancel', pointerUp, true);
  window.addEventListener('touchstart', function(e) {
    touches = e.touches.length;
    show();
  }, {capture: true, passive: true});
  function touchEnd(e) {
    touches = e.touches.length;
    lifted();
  }
  window.addEventListener('touchend', touchEnd, {capture: true, passive: true});
  window.addEventListener('touchcancel', touchEnd, {capture: true, passive: true});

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
