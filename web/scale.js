// scale.js -- the picture on any screen: the whole 800 x 600 picture, as large as it fits, sharp.
//
// The game draws into an 800 x 600 canvas that is not shown. What is shown is a second canvas
// whose pixels are the display's own (devicePixelRatio): the picture is repeated to a whole
// multiple of its size without smoothing, and only the step from there to the size that fits is
// smoothed ("sharp bilinear"). So a large window is filled, and a small one loses no row or column
// of the picture: a one-pixel rail comes out fainter, never with gaps. Where the fitting size is a
// whole multiple, the picture is shown with whole pixels alone. Only the region the game changed
// is drawn again, once a frame at most.
//
// The whole multiple is the next one up when the smoothed step shrinks by at most a quarter: a
// bilinear shrink by more would let a pixel's share of its neighbours' colours fall toward nothing.
// Otherwise it is the one below, and the smoothed step enlarges, where every pixel keeps at least
// half its colour. Below the picture's own size the browser's best filter (mipmaps) shrinks it.
var Scale = (function() {
  var picture = document.getElementById('screen');
  var view = document.getElementById('view');
  var keys = document.getElementById('keys');
  var turn = document.getElementById('turn');
  var repeated = document.createElement('canvas');  // the picture at a whole multiple
  var MARGIN = 2;  // CSS pixels around the picture for its frame, where there are no key buttons
  var GAP = 8;     // CSS pixels between the picture, the keys and the request to turn the phone
  var s = 1;       // display pixels per picture pixel
  var k = 1;       // the whole multiple the picture is repeated to
  var dirty = null;
  var asked = false;

  // The picture's size and place, and the keys' place, for the window as it is now. The keys lie
  // below the picture on a tall screen and beside it on a wide one. On a touch screen (the keys
  // show) the picture reaches the screen's edges: a phone held across gives it its whole height.
  // Held upright, a phone shows the picture at a third of its height: the page asks, above the
  // picture, for it to be turned, and the game plays on meanwhile.
  function fit() {
    var dpr = window.devicePixelRatio || 1;
    var width = document.documentElement.clientWidth, height = document.documentElement.clientHeight;
    var wide = width * 3 > height * 4;
    var touch = !keys.hidden;
    var barW = 0, barH = 0, noteH = 0;
    if (touch) {
      keys.className = wide ? 'beside' : 'below';
      keys.style.maxWidth = wide ? '' : width + 'px';
      keys.style.maxHeight = wide ? height + 'px' : '';
      if (wide) barW = keys.offsetWidth + GAP; else barH = keys.offsetHeight + GAP;
    }
    turn.hidden = !(touch && height > width);
    if (!turn.hidden) {
      turn.style.width = width + 'px';
      noteH = turn.offsetHeight + GAP;
    }
    var margin = touch ? 0 : MARGIN;
    var roomW = Math.max(1, width - barW - 2 * margin);
    var roomH = Math.max(1, height - noteH - barH - 2 * margin);
    s = Math.min(roomW * dpr / 800, roomH * dpr / 600);
    var w = Math.max(1, Math.floor(800 * s + 1e-6)), h = Math.max(1, Math.floor(600 * s + 1e-6));
    var up = Math.max(1, Math.ceil(s - 1e-6));
    k = s < 1 || s / up >= 0.75 ? up : Math.floor(s + 1e-6);
    // The group of request, picture and keys is centred; the picture's corner lies on a display
    // pixel.
    var left = Math.round(((width - barW - w / dpr) / 2) * dpr) / dpr;
    var top = Math.round((noteH + (height - noteH - barH - h / dpr) / 2) * dpr) / dpr;
    view.style.left = left + 'px';
    view.style.top = top + 'px';
    view.style.width = w / dpr + 'px';
    view.style.height = h / dpr + 'px';
    if (view.width != w || view.height != h) {
      view.width = w;
      view.height = h;
    }
    if (repeated.width != 800 * k) {
      repeated.width = 800 * k;
      repeated.height = 600 * k;
    }
    if (touch) {
      keys.style.left = (wide ? left + w / dpr + GAP : (width - keys.offsetWidth) / 2) + 'px';
      keys.style.top = (wide ? (height - keys.offsetHeight) / 2 : top + h / dpr + GAP) + 'px';
    }
    if (!turn.hidden) {
      turn.style.left = '0px';
      turn.style.top = top - noteH + 'px';
    }
    draw(0, 0, 800, 600);
    // The window this layout was made for, so that a test can tell it from the one before.
    view.dataset.fitted = width + 'x' + height + '@' + dpr;
  }

  // Draws the picture's region (x, y, w, h) onto the view.
  function draw(x, y, w, h) {
    var c = view.getContext('2d');
    var whole = Math.abs(s - Math.round(s)) < 1e-6 && s >= 1;
    if (whole) {
      c.imageSmoothingEnabled = false;
      c.drawImage(picture, x, y, w, h, x * s, y * s, w * s, h * s);
      return;
    }
    var from = picture;
    if (k > 1) {
      var r = repeated.getContext('2d');
      r.imageSmoothingEnabled = false;
      r.drawImage(picture, x, y, w, h, x * k, y * k, w * k, h * k);
      from = repeated;
    }
    // The smoothing reaches a pixel or two beyond a region: the region is drawn with a border of
    // the picture around it, and only its own display pixels are kept.
    var fx = view.width / 800, fy = view.height / 600;
    var x0 = Math.max(0, x - 2), y0 = Math.max(0, y - 2);
    var x1 = Math.min(800, x + w + 2), y1 = Math.min(600, y + h + 2);
    c.save();
    c.beginPath();
    c.rect(Math.floor(x * fx), Math.floor(y * fy),
           Math.ceil((x + w) * fx) - Math.floor(x * fx), Math.ceil((y + h) * fy) - Math.floor(y * fy));
    c.clip();
    c.imageSmoothingEnabled = true;
    c.imageSmoothingQuality = s < 1 ? 'high' : 'low';
    c.drawImage(from, x0 * k, y0 * k, (x1 - x0) * k, (y1 - y0) * k,
                x0 * fx, y0 * fy, (x1 - x0) * fx, (y1 - y0) * fy);
    c.restore();
  }

  function frame() {
    asked = false;
    if (!dirty) return;
    var d = dirty;
    dirty = null;
    draw(d[0], d[1], d[2] - d[0], d[3] - d[1]);
  }

  // The game put a region into its canvas: it is shown with the next frame.
  function shown(x, y, w, h) {
    if (!dirty) dirty = [x, y, x + w, y + h];
    else dirty = [Math.min(dirty[0], x), Math.min(dirty[1], y), Math.max(dirty[2], x + w), Math.max(dirty[3], y + h)];
    if (!asked) {
      asked = true;
      requestAnimationFrame(frame);
    }
  }

  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit);
  document.addEventListener('fullscreenchange', fit);
  // Moved to a screen of another density, or zoomed: the display's pixels changed size.
  (function watchDensity() {
    matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)')
        .addEventListener('change', function() { fit(); watchDensity(); }, {once: true});
  })();
  fit();
  return {fit: fit, shown: shown};
})();
