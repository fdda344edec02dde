// display.cpp -- the screen in a browser: the page's canvas, its events, and yielding to it.
//
// A browser has no display thread: the game runs on the page's own thread, and the page only
// paints, and only hears of keys and the pointer, while the game yields. So every sleep, and a
// paced loop once a frame, hands the browser control (emscripten_sleep, which ASYNCIFY turns into a
// return to the event loop and back) and takes the events that arrived meanwhile into the screen
// record, by the same rules as on the desktop. The rows the game changed go into the canvas at
// most every 10 ms, as the desktop's display shows them, and before any longer sleep.
// The page (web/index.html) provides the canvas and shows it scaled to the screen (web/scale.js).
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "screen/web/display.h"

#include "screen/mouse.h"
#include "screen/pacing.h"
#include "screen/palette.h"
#include "screen/picture.h"
#include "screen/record.h"
#include "screen/web/keys.h"

namespace screen {

namespace {

// The page's listeners queue their events as arrays: [kind, a, b, c, code, key].
enum EventKind { kPointer = 1, kButtons = 2, kWheel = 3, kFocus = 4, kKey = 5 };

// clang-format off
EM_JS(void, web_listen, (), {
    var canvas = Module["canvas"];
    // The page may show the picture on a canvas of its own, scaled to the screen; positions are
    // taken on what is shown and mapped back to the picture's pixels.
    var view = Module["view"] || canvas;
    var queue = Module.webEvents = [];
    // The finger that draws: the first one to touch the picture, until it lifts. Other fingers,
    // and fingers that went down elsewhere (on the page's buttons), neither move nor press.
    var finger = null;
    function counts(e) {
        if (e.pointerType != "touch") return e.isPrimary !== false;
        return e.pointerId === finger;
    }
    function spot(e) {
        var r = view.getBoundingClientRect();
        var x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
        var y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
        // The picture is the whole screen: beyond it the pointer is off the screen.
        var inside = r.width > 0 && x >= 0 && x < canvas.width && y >= 0 && y < canvas.height;
        queue.push([1, inside ? x : -1, inside ? y : -1, inside ? 1 : 0]);
    }
    function pointer(e) {
        if (!counts(e)) return;
        spot(e);
        queue.push([2, e.buttons | 0, 0, 0]);
    }
    function lifted(e) {
        if (!counts(e)) return;
        pointer(e);
        // A cancelled touch (the browser took it over) still has its button down: release it.
        queue.push([2, 0, 0, 0]);
        if (e.pointerId === finger) finger = null;
    }
    // A wheel turns in notches: fine scrolling (a touchpad) is summed until it makes one, at
    // about 100 pixels, 3 lines or a page a notch, as a desktop wheel gives them.
    var per_notch = [100, 3, 1];
    var turned = 0;
    Module.webKey = function(code, key) { queue.push([5, 0, 0, 0, code, key]); };
    var on_window = {
        pointermove: pointer,
        pointerup: lifted,
        pointercancel: lifted,
        pointerout: function(e) { if (counts(e) && !e.relatedTarget) queue.push([1, -1, -1, 0]); },
        blur: function() { queue.push([4, 0, 0, 0]); },
        focus: function() { queue.push([4, 1, 0, 0]); },
        keydown: function(e) {
            var alt_graph = e.getModifierState && e.getModifierState("AltGraph");
            var mods = (e.ctrlKey ? 1 : 0) | (e.shiftKey ? 2 : 0) | (e.altKey ? 4 : 0) | (alt_graph ? 8 : 0);
            queue.push([5, mods, 0, 0, e.code || "", e.key || ""]);
            // The game's keys are its own; the browser keeps its function keys and shortcuts.
            if (!(e.ctrlKey && !alt_graph) && !e.metaKey && !/^F[0-9]+$/.test(e.key)) e.preventDefault();
        }
    };
    var on_view = {
        pointerdown: function(e) {
            e.preventDefault();
            if (e.pointerType == "touch") {
                if (finger !== null || !e.isPrimary) return;
                finger = e.pointerId;
                // A finger has no hover: it is first put where it lands, and only after the game
                // has read it there is the button pressed, so the rail starts under the finger and
                // does not join the place where the last stroke ended.
                spot(e);
                queue.push([0]);
            }
            pointer(e);
        },
        wheel: function(e) {
            e.preventDefault();
            // Rounded to a millionth of a notch, so that the sum of fine steps that make a
            // notch in all (25 of 4 pixels) is not left a hair short of it, or over.
            turned = Math.round((turned + e.deltaY / (per_notch[e.deltaMode] || 100)) * 1e6) / 1e6;
            for (; turned <= -1; turned += 1) queue.push([3, 1, 0, 0]);
            for (; turned >= 1; turned -= 1) queue.push([3, -1, 0, 0]);
        },
        contextmenu: function(e) { e.preventDefault(); }
    };
    for (var name in on_window) window.addEventListener(name, on_window[name], {passive: false});
    for (var name in on_view) view.addEventListener(name, on_view[name], {passive: false});
    Module.webUnlisten = function() {
        for (var name in on_window) window.removeEventListener(name, on_window[name], {passive: false});
        for (var name in on_view) view.removeEventListener(name, on_view[name], {passive: false});
        queue.length = 0;
        delete Module.webKey;
    };
    queue.push([4, document.hasFocus() ? 1 : 0, 0, 0]);
});

EM_JS(void, web_unlisten, (), {
    if (Module.webUnlisten) Module.webUnlisten();
});

// The oldest queued event into numbers[0..3] and, for a key, its code and key value; 0 when none.
// A hold ([0]) lets nothing after it through until a later yield than the one that first met it:
// the game reads the mouse once a step, between two yields, and so sees what came before the hold.
EM_JS(int, web_next_event, (int* numbers, char* code, char* key, int text_size, int yields), {
    var queue = Module.webEvents;
    for (;;) {
        if (!queue || !queue.length) return 0;
        var e = queue[0];
        if (e[0] != 0) break;
        if (e.met === undefined) e.met = yields;
        if (yields <= e.met) return 0;
        queue.shift();
    }
    queue.shift();
    for (var i = 0; i < 4; i++) HEAP32[(numbers >> 2) + i] = e[i] | 0;
    if (e[0] == 5) {
        stringToUTF8(e[4], code, text_size);
        stringToUTF8(e[5], key, text_size);
    }
    return 1;
});

// Puts a w x h rectangle of RGBA pixels, packed row after row, into the canvas at (x, y), and
// tells the page, which shows the canvas scaled to the screen.
EM_JS(void, web_put_rect, (const void* pixels, int x, int y, int w, int h), {
    var canvas = Module["canvas"];
    var context = Module.webContext || (Module.webContext = canvas.getContext("2d"));
    var data = new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4);
    context.putImageData(new ImageData(data, w, h), x, y);
    if (Module.webShown) Module.webShown(x, y, w, h);
});

// clang-format on

struct WebDisplay {
    bool is_open = false;
    Picture picture;  // one to one, in the canvas's R G B A bytes
    uint32_t rgba[kWidth * kHeight] = {};
    std::vector<Rect> rects;
    std::vector<uint32_t> packed;  // a rectangle narrower than the picture, its rows side by side
    double last_present = 0;
    PaceClock::time_point aim;  // where the paced loop's next round is due
    double last_yield = 0;      // when the browser last had control
    int yields = 0;             // how often it had
};

WebDisplay web;

constexpr double kPassInterval = 10;  // ms between presentations, as on the desktop

void take_events() {
    int numbers[4];
    char code[32], key[32];
    while (web_next_event(numbers, code, key, sizeof code, web.yields)) {
        std::lock_guard guard(g_screen.lock);
        switch (numbers[0]) {
            case kPointer: pointer_moved_locked({numbers[1], numbers[2], numbers[3] != 0}); break;
            case kButtons: buttons_held_locked(numbers[1]); break;
            case kWheel: wheel_turned_locked(numbers[1]); break;
            case kFocus: focus_changed_locked(numbers[1] != 0); break;
            case kKey:
                for (uint16_t k : keys_from_web_press(code, key, static_cast<unsigned>(numbers[1])))
                    queue_key_locked(k);
                break;
            default: break;
        }
    }
}

// Joins each run of rectangles whose bounding box is at most twice their own area into that box.
// Every putImageData costs the page a call of its own, and the title's band of columns comes in
// four or five pieces (where it crosses the texts, their cells' rows changed eight pixels wide). A
// box takes in unchanged pixels too, which the canvas gets again as they are. Rectangles far
// apart, such as the line's head and its status line, stay apart.
void join_neighbours(std::vector<Rect>& rects) {
    auto area = [](const Rect& r) { return static_cast<long>(r.w) * r.h; };
    size_t kept = 0;
    long parts = 0;  // the area of the rectangles in rects[kept]
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect r = rects[i];
        if (i > 0) {
            Rect& box = rects[kept];
            const int x0 = std::min(box.x, r.x), y0 = std::min(box.y, r.y);
            const int x1 = std::max(box.x + box.w, r.x + r.w), y1 = std::max(box.y + box.h, r.y + r.h);
            const Rect joined{x0, y0, x1 - x0, y1 - y0};
            if (area(joined) <= 2 * (parts + area(r))) {
                box = joined;
                parts += area(r);
                continue;
            }
            ++kept;
        }
        rects[kept] = r;
        parts = area(r);
    }
    if (!rects.empty()) rects.resize(kept + 1);
}

// Puts the changed rows into the canvas, each run of them with one call. The rows are taken under
// the lock as on the desktop; their colours are looked up after it.
void present() {
    web.last_present = emscripten_get_now();
    {
        std::lock_guard guard(g_screen.lock);
        take_changed_rows_locked(web.picture, false);
    }
    web.picture.draw(web.rgba, kWidth, web.rects);
    join_neighbours(web.rects);
    // The browser copies and converts every pixel of the image it is handed, so it gets the
    // changed rectangle alone (the title's band of columns is a tenth of the rows' width).
    for (const Rect& r : web.rects) {
        const uint32_t* from = web.rgba;
        if (r.w != kWidth) {
            web.packed.resize(static_cast<size_t>(r.w) * r.h);
            for (int row = 0; row < r.h; ++row)
                std::copy_n(&web.rgba[static_cast<size_t>(r.y + row) * kWidth + r.x], r.w,
                            &web.packed[static_cast<size_t>(row) * r.w]);
            from = web.packed.data();
        } else {
            from = &web.rgba[static_cast<size_t>(r.y) * kWidth];
        }
        web_put_rect(from, r.x, r.y, r.w, r.h);
    }
}

void yield_to_browser(int ms) {
    if (emscripten_get_now() - web.last_present >= kPassInterval || ms >= kPassInterval) present();
    emscripten_sleep(static_cast<unsigned>(std::max(ms, 0)));
    web.last_yield = emscripten_get_now();
    ++web.yields;
    take_events();
}

bool web_open(bool) {
    uint32_t colour_of[256];
    for (int i = 0; i < 256; ++i)
        colour_of[i] =
            0xFF000000u | ((kPalette[i] >> 16) & 0xFF) | (kPalette[i] & 0xFF00) | ((kPalette[i] & 0xFF) << 16);
    web.picture.configure(kWidth, kHeight, colour_of);
    {
        // The pointer is nowhere until it moves over the canvas.
        std::lock_guard guard(g_screen.lock);
        pointer_over_screen_locked(false);
        mark_all_rows_locked();
    }
    web_listen();
    take_events();
    web.aim = PaceClock::now();
    web.last_yield = emscripten_get_now();
    web.is_open = true;
    present();
    return true;
}

void web_close() {
    if (!web.is_open) return;
    web.is_open = false;
    // The canvas keeps the last picture, whole.
    present();
    web_unlisten();
}

void web_sleep(int ms) { yield_to_browser(ms); }

// A round of a paced loop yields to the browser once a frame, as the desktop's pace wakes: the
// rounds due by then run without a yield between them.
void web_pace(int ms) {
    const PaceClock::time_point now = PaceClock::now();
    const PaceClock::time_point wake = pace_round(web.aim, std::chrono::milliseconds(ms), kDefaultFrame, now);
    if (wake > now) {
        const std::chrono::duration<double, std::milli> wait = wake - now;
        yield_to_browser(static_cast<int>(std::ceil(wait.count())));
    } else if (emscripten_get_now() - web.last_yield >= 2 * kPassInterval) {
        yield_to_browser(0);  // behind, but the page must not freeze
    }
}

void web_before_poll() { take_events(); }

// A key ends the wait within 50 ms, as on the desktop.
void web_key_wait() { yield_to_browser(50); }

const Backend kWebBackend{web_open, web_close, web_sleep, web_pace, web_before_poll, web_key_wait};

}  // namespace

const Backend& web_backend() { return kWebBackend; }

}  // namespace screen
