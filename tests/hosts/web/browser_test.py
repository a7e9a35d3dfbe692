#!/usr/bin/python3
"""The web page in headless Chromium, driven through selenium, served on 127.0.0.1.

The title's canvas pixels equal the window host's frame of it; in a window of any shape the
canvas keeps 4:3, centred on black, with sharp pixels; keys and the pointer reach the program
(the main menu's highlight follows them, a click quits, "start again" restarts); the worked
example typed in gives a downloaded VEQ.APP byte for byte the report the other hosts write, with
the cursor blinking in its fields as an element over the picture, nothing fetched from elsewhere
and nothing stored in the browser; the title's fade takes its 64 frames on the page's clock.

The page as one file, alone in a folder, shows the same title opened from file://. A paste is
typed like a terminal's, Ctrl+V's too; the speaker is one square wave, started at the user's
first key and suspended while silent; where the browser's audio cannot be made, keys and the
pointer work all the same. At rest the page asks for no animation frame, in a field neither.
Over a slow link the loading shows and is said as it goes. A screen reader (the accessibility
tree, through the DevTools protocol) is given the page's words (never the glyph pointer nor the
decoration, letter-spaced words as words), the menu's item, every field's question as it opens
("2 of 3" in a list), what is typed and the insert/overwrite switch without the question again,
the last row's message, the download and the end; after the end Tab reaches the page's links.
Leaving asks first only during a form; a click on the margin gives the program the keyboard
back. On a phone (touch events, input-method commands) a whole application is given as an input
method commits text; a tap in a form moves nothing; full screen keeps the keys and the way out;
a composition shows at the cursor and an Enter commits it first; the row being typed shows
magnified above the keys, and lying down with the keyboard up the picture takes the whole height.
Without WebAssembly, and without JavaScript, the page says so, without the hint.

Usage: browser_test.py <page folder> <page as one file> <fixture folder> <serve.py>
                       [chromium chromedriver]
Prints "N passed, N failed"; the exit status is 1 when anything failed.
"""
import datetime
import hashlib
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

import chromium

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

PAGE_DIR, SINGLE_FILE, FIXTURE_DIR, SERVE = sys.argv[1:5]
CHROMIUM, CHROMEDRIVER = (sys.argv[5:7] if len(sys.argv) >= 7
                          else ("/usr/bin/chromium", "/usr/bin/chromedriver"))
WIDTH, HEIGHT = 720, 400
# The picture the canvas holds: it keeps it enlarged by whole numbers with sharp dots, so each
# dot's first pixel is the dot.
CANVAS_PICTURE = """
    function canvasPicture() {
      const c = document.getElementById('vga');
      const sx = c.width / 720, sy = c.height / 400;
      const all = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const out = new Uint8ClampedArray(720 * 400 * 4);
      for (let y = 0; y < 400; y++)
        for (let x = 0; x < 720; x++)
          out.set(all.subarray(((y * sy) * c.width + x * sx) * 4,
                               ((y * sy) * c.width + x * sx) * 4 + 4), (y * 720 + x) * 4);
      return out;
    }
"""
# The viewport: the canvas fills it at 4:3 above the page's bar for its words and links.
VIEW_W, VIEW_H = 960, 720
BAR = 28
FRAME_MS = 14.268


def fixture(name):
    with open(os.path.join(FIXTURE_DIR, name), "rb") as f:
        return f.read()


class Failure(Exception):
    pass


def expect(ok, what):
    if not ok:
        raise Failure(what)


# Records, from the page's first picture on, each picture's number, time and the red level of one
# pixel (row, column): installed before the page's own script makes window.veqapp.
RECORD_PICTURES = """
    window.__fade = [];
    Object.defineProperty(window, 'veqapp', { configurable: true, set(v) {
      Object.defineProperty(window, 'veqapp', { value: v, writable: true, configurable: true });
      v.addEventListener('frame', (e) => window.__fade.push(
          [e.detail.number, e.detail.time, v.picture.data[(%d * 720 + %d) * 4]]));
    }});"""


# Records what the page asks of the browser's audio: each audio context made (and whether a key
# or a press had come before it), each oscillator's type, and the frequencies and gains set.
RECORD_AUDIO = """
    window.__audio = { contexts: [], oscillators: [], frequencies: [], gains: [] };
    window.__gestures = 0;
    for (const name of ['keydown', 'pointerdown'])
      window.addEventListener(name, () => window.__gestures++, true);
    const record = (param, list) => {
      const set = param.setValueAtTime.bind(param);
      param.setValueAtTime = (value, time) => {
        window.__audio[list].push(value);
        return set(value, time);
      };
    };
    window.AudioContext = class extends window.AudioContext {
      constructor(...args) {
        super(...args);
        window.__audio.contexts.push(window.__gestures);
        window.__audio.context = this;
      }
      createOscillator() {
        const o = super.createOscillator();
        window.__audio.oscillators.push(o);
        record(o.frequency, 'frequencies');
        return o;
      }
      createGain() {
        const g = super.createGain();
        record(g.gain, 'gains');
        return g;
      }
    };"""


class Page:
    """The page of one test in the shared browser."""

    def __init__(self, driver, url, before=None):
        self.d = driver
        self.url, self.before = url, before
        script = None
        if before:
            script = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                            {"source": before})["identifier"]
        try:
            self.d.get(url)
        finally:
            if script:
                driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                       {"identifier": script})
        self.canvas = self.d.find_element(By.ID, "vga")

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def wait(self, done, what, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if done():
                return
            time.sleep(0.05)
        raise Failure(f"{what} within {timeout} s\n{self.dump()}")

    def screen(self):
        """Text memory of the last picture (bytes), and the cursor's cell."""
        s = self.js("const s = window.veqapp && veqapp.screen; return s && "
                    "[Array.from(s.text), s.cursorColumn, s.cursorRow];")
        if not s:
            return None, None
        return bytes(s[0]), (s[1], s[2])

    def dump(self):
        text, cursor = self.screen()
        if text is None:
            return "(no picture yet)"
        rows = [text[r * 160:(r + 1) * 160:2].decode("cp437") for r in range(25)]
        return "\n".join(rows) + f"\ncursor {cursor}"

    def row(self, row0):
        text, _ = self.screen()
        return text[row0 * 160:(row0 + 1) * 160:2].decode("cp437") if text else ""

    def attr(self, col0, row0):
        text, _ = self.screen()
        return text[(row0 * 80 + col0) * 2 + 1] if text else None

    def shows_cells(self, cells, skip=()):
        text, _ = self.screen()
        if text is None:
            return False
        for i in range(0, 4000, 2):
            col, row = (i // 2) % 80, (i // 2) // 80
            if any(c <= col < c + w and r <= row < r + h for c, r, w, h in skip):
                continue
            if text[i:i + 2] != cells[i:i + 2]:
                return False
        return True

    def pointer_cells(self):
        """The 3 x 3 cells of the glyph pointer (codes D0h to D8h) as (column, row, 3, 3)."""
        text, _ = self.screen()
        if text is None:
            return None
        for i in range(0, 4000, 2):
            if 0xD0 <= text[i] <= 0xD8:
                col, row = (i // 2) % 80, (i // 2) // 80
                return (col - (text[i] - 0xD0) % 3, row - (text[i] - 0xD0) // 3, 3, 3)
        return None

    def canvas_digest(self):
        """SHA-256 of the canvas's picture (RGBA, 720 x 400)."""
        return self.d.execute_async_script(CANVAS_PICTURE + """
            const done = arguments[arguments.length - 1];
            crypto.subtle.digest('SHA-256', canvasPicture()).then((h) => done(
                Array.from(new Uint8Array(h), (b) => b.toString(16).padStart(2, '0')).join('')));
        """)

    def canvas_times(self):
        """The whole multiple of 720 x 400 the canvas holds the picture at."""
        return self.js("const c = document.getElementById('vga'); "
                       "return [c.width / 720, c.height / 400];")

    def canvas_differences(self, want):
        got = bytes(self.js(CANVAS_PICTURE + "return Array.from(canvasPicture());"))
        diff = [i // 4 for i in range(0, len(want), 4) if got[i:i + 4] != want[i:i + 4]]
        return len(diff), diff[:5]

    def quiet(self, ms=300):
        """Waits until no picture has come for this long: the page is settled."""
        self.js("window.__lastFrame = performance.now(); veqapp.addEventListener('frame', "
                "() => { window.__lastFrame = performance.now(); });")
        self.wait(lambda: self.js("return performance.now() - window.__lastFrame;") >= ms,
                  "the page settled")

    def keys(self, *keys):
        # Typed into the canvas, which has the focus, without a click that the program would
        # take as a press of its own.
        expect(self.has_keys(), "the program has the keyboard")
        ActionChains(self.d).send_keys(*keys).perform()

    def has_keys(self):
        return self.js("return document.activeElement === document.getElementById('keys');")

    def canvas_box(self):
        return self.js("const r = document.getElementById('vga').getBoundingClientRect(); "
                       "return [r.left, r.top, r.width, r.height];")

    def cell_offset(self, col0, row0):
        """The middle of a cell as an offset from the canvas's centre, in CSS pixels."""
        _, _, w, h = self.canvas_box()
        x = (col0 * 9 + 4.5) * w / WIDTH
        y = (row0 * 16 + 8) * h / HEIGHT
        return round(x - w / 2), round(y - h / 2)

    def cell_point(self, col0, row0):
        """The middle of a cell in the viewport, in CSS pixels."""
        left, top, w, h = self.canvas_box()
        return left + (col0 * 9 + 4.5) * w / WIDTH, top + (row0 * 16 + 8) * h / HEIGHT

    def to_title(self):
        title = fixture("title.cells")
        self.wait(lambda: self.shows_cells(title), "the title page")
        self.quiet()

    def to_main_menu(self):
        self.to_title()
        self.keys(Keys.ENTER)
        self.wait(lambda: self.highlight() == 1, "the main menu, About highlighted")
        self.quiet()

    def highlight(self):
        """The main menu item highlighted (1 About, 2 Apply, 3 QUiT), as the canvas shows it."""
        # The menu's picture but for the highlight and the glyph pointer, wherever it stands.
        menu = fixture("main_menu.cells")
        pointer = self.pointer_cells()
        if not pointer or not self.shows_cells(menu, [(27, 12, 25, 3), pointer]):
            return None
        lit = [row for row in (12, 13, 14) if self.attr(27, row) == 0x1E]
        return lit[0] - 11 if len(lit) == 1 else None


def canvas_pixel(page, col0, row0, dx, dy):
    return page.js("""
        const c = document.getElementById('vga');
        const d = c.getContext('2d').getImageData(
            arguments[0] * c.width / 720, arguments[1] * c.height / 400, 1, 1).data;
        return [d[0], d[1], d[2]];""", col0 * 9 + dx, row0 * 16 + dy)


# --- the tests ---

def test_title_pixels(page):
    expect_icon(page)
    want = fixture("title.rgba")
    want_digest = hashlib.sha256(want).hexdigest()
    page.to_title()
    loaded = page.js("const t = performance.getEntriesByType('navigation')[0]; "
                     "return [t.loadEventEnd, veqapp.firstFrameAt];")
    print(f"  the page loaded at {loaded[0]:.0f} ms, its first picture at {loaded[1]:.0f} ms",
          flush=True)
    try:
        page.wait(lambda: page.canvas_digest() == want_digest,
                  "the canvas showing the window host's frame of the title", timeout=10)
    except Failure:
        count, first = page.canvas_differences(want)
        raise Failure(f"{count} pixels differ from the window's frame, first {first}")


def test_single_file_title(page):
    # The file is opened from a folder of its own (main), with nothing beside it to load, its
    # icon included.
    test_title_pixels(page)
    expect_icon(page)


def expect_nothing_fetched_elsewhere(page):
    """Every resource the page loaded came from its own server (its module among them)."""
    origin = page.js("return location.origin;")
    fetched = page.js("return performance.getEntriesByType('resource').map((r) => r.name);")
    expect(origin + "/veqapp.wasm" in fetched, f"the module among the resources: {fetched}")
    elsewhere = [u for u in fetched if not u.startswith(origin + "/") and not u.startswith("blob:")]
    expect(elsewhere == [], f"resources from elsewhere: {elsewhere}")


def expect_nothing_stored(page):
    """No storage of the browser holds anything of the page: no local or session storage, no
    cookie, no IndexedDB database, no cache."""
    stored = page.d.execute_async_script("""
        const done = arguments[arguments.length - 1];
        Promise.all([indexedDB.databases(), caches.keys()]).then(([dbs, cached]) => done({
            local: localStorage.length, session: sessionStorage.length, cookie: document.cookie,
            databases: dbs.map((d) => d.name), caches: cached}));""")
    expect(stored == {"local": 0, "session": 0, "cookie": "", "databases": [], "caches": []},
           f"nothing stored in the browser: {stored}")


# What a screenshot of the page shows, decoded in the page itself: the colours inside the
# canvas's rectangle (as "r,g,b" strings) and how many pixels outside it are not black, its
# edges (antialiased onto the black) left out.
SCREENSHOT_COLOURS = """
    const [png, left, top, width, height, done] = arguments;
    const edge = 1.5;  // the canvas's rectangle less the antialiased edge
    const image = new Image();
    image.onload = () => {
      const c = document.createElement('canvas');
      c.width = image.width;
      c.height = image.height;
      const g = c.getContext('2d');
      g.drawImage(image, 0, 0);
      const d = g.getImageData(0, 0, c.width, c.height).data;
      const inside = new Set();
      let lit = 0;
      for (let y = 0; y < c.height; y++) {
        for (let x = 0; x < c.width; x++) {
          const i = (y * c.width + x) * 4;
          if (x >= left + edge && x < left + width - edge && y >= top + edge &&
              y < top + height - edge)
            inside.add(d[i] + ',' + d[i + 1] + ',' + d[i + 2]);
          else if ((x < left - edge || x >= left + width + edge || y < top - edge ||
                    y >= top + height + edge) && (d[i] || d[i + 1] || d[i + 2]))
            lit++;
        }
      }
      done([Array.from(inside), lit]);
    };
    image.src = 'data:image/png;base64,' + png;"""


def test_canvas_keeps_4_3_on_black(page):
    # In a window of any shape the picture is as large as fits at 4:3 above the page's bar,
    # centred (at the top in portrait, where an on-screen keyboard comes below), with black
    # around it, and scaled sharp: the canvas holds the picture enlarged with sharp dots to the
    # smallest whole multiple that covers its pixels on the screen, and the browser smooths
    # the rest (the bar shows nothing while the program has the keyboard).
    page.to_title()
    want = fixture("title.rgba")
    colours = {f"{want[i]},{want[i + 1]},{want[i + 2]}" for i in range(0, len(want), 4)}
    try:
        for w, h, scale in ((1280, 720, 1), (800, 800, 1), (1000, 500, 1), (1100, 825, 1),
                            (1468, 1108, 1), (1000, 750, 2)):
            page.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": w, "height": h, "deviceScaleFactor": scale, "mobile": False})
            page.wait(lambda: page.js("return [innerWidth, innerHeight];") == [w, h],
                      f"a viewport of {w} x {h}")
            above = h - BAR
            width, height = min(w, above * 4 / 3), min(above, w * 3 / 4)
            top = 0 if h >= w else (above - height) / 2
            # The page lays itself out again once the browser tells it the new viewport.
            page.wait(lambda: all(abs(a - b) <= 1 for a, b in
                                  zip(page.canvas_box(), ((w - width) / 2, top, width, height))),
                      f"in {w} x {h} a centred canvas of {width} x {height}")
            box = page.canvas_box()
            times = [math.ceil(width * scale / WIDTH - 1e-6),
                     math.ceil(height * scale / HEIGHT - 1e-6)]
            page.wait(lambda: page.canvas_times() == times,
                      f"in {w} x {h} the picture enlarged {times} times "
                      f"(not {page.canvas_times()}, in {page.js('return devicePixelRatio;')})")
            page.wait(lambda: page.canvas_digest() == hashlib.sha256(want).hexdigest(),
                      f"in {w} x {h} the canvas holding the title")
            shot = page.d.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})["data"]
            inside, lit = page.d.execute_async_script(
                SCREENSHOT_COLOURS, shot, *(v * scale for v in box))
            expect(lit == 0, f"in {w} x {h}: {lit} pixels around the canvas not black")
            expect(colours <= set(inside),
                   f"in {w} x {h} the canvas shows every colour of the title")
    finally:
        page.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": VIEW_W, "height": VIEW_H, "deviceScaleFactor": 1, "mobile": False})


def test_keys_and_pointer(page):
    page.to_main_menu()
    blue = [0, 0, 170]
    # The highlight's background on the canvas, at the left of the highlight bar.
    expect(canvas_pixel(page, 27, 12, 0, 0) == blue, "About lit on the canvas")
    page.keys(Keys.ARROW_DOWN)
    page.wait(lambda: page.highlight() == 2, "Apply highlighted after Down")
    page.wait(lambda: canvas_pixel(page, 27, 13, 0, 0) == blue, "Apply lit on the canvas")
    expect(canvas_pixel(page, 27, 12, 0, 0) != blue, "About no longer lit")
    # Keys the browser would act on stay the program's: their default actions are prevented
    # (as seen where the events arrive at the document, after the page's own handler) and the
    # focus stays on the canvas.
    page.js("window.__kept = []; document.addEventListener('keydown', "
            "(e) => window.__kept.push([e.code, e.defaultPrevented]));")
    page.keys(Keys.F1)
    page.keys(Keys.TAB)
    page.keys(Keys.BACKSPACE)
    ActionChains(page.d).key_down(Keys.CONTROL).send_keys("s").key_up(Keys.CONTROL).perform()
    kept = page.js("return window.__kept;")
    expect([k for k in kept if k[0] != "ControlLeft"] ==
           [["F1", True], ["Tab", True], ["Backspace", True], ["KeyS", True]],
           f"F1, Tab, Backspace and Ctrl+S kept for the program: {kept}")
    expect(page.has_keys(), "the program keeps the keyboard")
    page.wait(lambda: page.highlight() == 2, "Apply still highlighted")
    # The pointer over QUiT moves the highlight there; the system's pointer is hidden meanwhile.
    x, y = page.cell_offset(40, 14)
    ActionChains(page.d).move_to_element_with_offset(page.canvas, x, y).perform()
    page.wait(lambda: page.highlight() == 3, "QUiT highlighted under the pointer")
    expect(page.canvas.value_of_css_property("cursor") == "none",
           "the system pointer hidden over the canvas")
    page.quiet()
    ActionChains(page.d).click().perform()
    page.wait(lambda: page.js("return veqapp.state;") == "ended", "the program ended")
    expect(page.js("return veqapp.exitCode;") == 0, "exit status 0")
    # The last screen stays; a double click on it switches full screen, F11 back.
    page.wait(lambda: page.row(0).strip() != "" and page.row(1).strip() == "",
              "the quit screen: the credit line alone")
    ActionChains(page.d).double_click(page.canvas).perform()
    page.wait(lambda: page.js("return document.fullscreenElement && "
                              "document.fullscreenElement.id;") == "app", "full screen")
    page.keys(Keys.F11)
    page.wait(lambda: page.js("return document.fullscreenElement;") is None, "full screen left")
    restart = page.d.find_element(By.ID, "restart")
    expect(restart.is_displayed(), "start again offered")
    restart.click()
    page.wait(lambda: page.js("return veqapp.state;") == "running", "the program running again")
    page.to_title()


def date_line():
    now = datetime.datetime.now()
    return f"-- {now:%A} {now:%B} {now.day}, {now.year}"


def to_the_form(page, example):
    """From the page's start to the worked example's form, its first position."""
    page.to_main_menu()
    page.keys(Keys.ARROW_DOWN)
    page.wait(lambda: page.highlight() == 2, "Apply highlighted")
    page.keys(Keys.ENTER)
    page.wait(lambda: page.row(1)[12:23] == example["title"] and page.attr(12, 1) == 0x7E,
              "the position menu, the first position selected")
    page.quiet()
    page.keys(Keys.ENTER)


def field_open(page, f):
    """Whether the cursor stands where the field opens."""
    at = min(len(f["opens"]), f["width"] - 1)
    return page.screen()[1] == (f["col"] - 1 + at, f["row"] - 1)


def test_paste(page):
    # A paste is typed key by key as a terminal types one: CR LF and LF are each one Enter, a
    # control character is dropped, a letter outside ASCII is refused by the field with its
    # tone on the speaker. Then Alt+D clears the field being typed in.
    example = json.loads(fixture("worked_example.json"))
    first, second, third = example["fields"][:3]
    to_the_form(page, example)
    page.wait(lambda: field_open(page, first), "the first field open")
    text = "Pixel M\u00f6oth\r\nSam\x01 Sample\n555"
    # The speaker: one audio context, made at the user's first key and not before, with one
    # square-wave oscillator, silent until a tone sounds.
    audio = page.js("return [window.__audio.contexts, "
                    "window.__audio.oscillators.map((o) => o.type), window.__audio.gains];")
    expect(audio[0] == [1] and audio[1] == ["square"] and all(g == 0 for g in audio[2]),
           f"one context made at the first key, one square wave, silent: {audio}")
    page.js("window.__tones = []; window.__audio.frequencies = []; window.__audio.gains = []; "
            "veqapp.addEventListener('sound', (e) => window.__tones.push(e.detail));")
    page.js("""
        const data = new DataTransfer();
        data.setData('text/plain', arguments[0]);
        document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data }));""", text)

    def shows(f, answer):
        return page.row(f["row"] - 1)[f["col"] - 1:f["col"] - 1 + len(answer)] == answer
    page.wait(lambda: shows(first, "Pixel Moth") and shows(second, "Sam Sample") and
              shows(third, "555") and page.screen()[1] == (third["col"] - 1 + 3, third["row"] - 1),
              "the pasted answers in the first two fields, the third begun")
    expect(page.js("return window.__tones;") == [500, 0], "one refusal tone: " +
           str(page.js("return window.__tones;")))
    played = page.js("return [window.__audio.frequencies, window.__audio.gains];")
    expect(played[0] == [500] and len(played[1]) == 2 and played[1][0] > 0 and played[1][1] == 0,
           f"the tone played at 500 Hz, then silence: frequencies and gains {played}")
    # Silent, the browser's audio does not run.
    page.wait(lambda: page.js("return window.__audio.context.state;") == "suspended",
              "the audio suspended while the speaker is silent")
    ActionChains(page.d).key_down(Keys.ALT).send_keys("d").key_up(Keys.ALT).perform()
    page.wait(lambda: not shows(third, "555") and
              page.screen()[1] == (third["col"] - 1, third["row"] - 1),
              "the third field cleared by Alt+D")


def cursor_mark(page, selector="#picture .cursor"):
    """The cursor's element: [shown, left, top, width, height (CSS px), colour, its blink's
    duration and iterations (or None)]."""
    return page.js("""
        const c = document.querySelector(arguments[0]);
        const r = c.getBoundingClientRect(), style = getComputedStyle(c);
        const blink = c.getAnimations().find((a) => a.playState === 'running');
        const timing = blink && blink.effect.getTiming();
        return [!c.hidden && style.display !== 'none', r.left, r.top, r.width, r.height,
                style.backgroundColor, timing ? [timing.duration, timing.iterations] : null];""",
                   selector)


def expect_cursor_blinks(page):
    """At rest in an open field, the cursor is an element over its cell's scan lines in the
    cell's foreground colour, turned on and off every 8 frames of the PC by the browser's own
    animation."""
    text, (col, row) = page.screen()
    shown, left, top, width, height, colour, blink = cursor_mark(page)
    c_left, c_top, c_width, c_height = page.canvas_box()
    cell_w, cell_h = c_width / 80, c_height / 25
    lines = page.js("return [veqapp.screen.cursorFirst, veqapp.screen.cursorLast];")
    want = [c_left + col * cell_w, c_top + (row + lines[0] / 16) * cell_h, cell_w,
            (lines[1] + 1 - lines[0]) / 16 * cell_h]
    expect(shown and all(abs(a - b) <= 1 for a, b in zip([left, top, width, height], want)),
           f"the cursor over its cell's lines {lines}: {[left, top, width, height]}, not {want}")
    fg = page.js("const s = veqapp.screen, c = s.colours[s.text[arguments[0]] & 15]; "
                 "return `rgb(${c & 255}, ${c >>> 8 & 255}, ${c >>> 16 & 255})`;",
                 (row * 80 + col) * 2 + 1)
    expect(colour == fg, f"the cursor in its cell's foreground colour {fg}: {colour}")
    # Infinite iterations come through the driver's JSON as null.
    expect(blink is not None and abs(blink[0] - 16 * FRAME_MS) < 0.5 and
           blink[1] in (None, float("inf")), f"the cursor blinking every 8 frames: {blink}")
    seen = page.d.execute_async_script("""
        const done = arguments[arguments.length - 1], seen = new Set();
        const c = document.querySelector('#picture .cursor');
        const look = setInterval(() => seen.add(getComputedStyle(c).opacity), 10);
        setTimeout(() => { clearInterval(look); done(Array.from(seen).sort()); }, 600);""")
    expect(seen == ["0", "1"], f"the cursor turned on and off: opacities {seen}")


def downloaded(downloads, names):
    """Waits until the downloads folder holds these files, whole; their bytes."""
    end = time.monotonic() + 20
    while time.monotonic() < end:
        there = sorted(os.listdir(downloads))
        if there == sorted(names):
            return [open(os.path.join(downloads, n), "rb").read() for n in names]
        time.sleep(0.05)
    raise Failure(f"downloads {names}: the folder holds {os.listdir(downloads)}")


def expect_report(downloads, names, example, before):
    """The files downloaded are each the worked example's report as the other hosts write it,
    dated the day the form was begun (or the next, when midnight passed meanwhile)."""
    def report(day):
        lines = list(example["report"])
        lines[1] = day
        return "".join(line + "\r\n" for line in lines).encode("cp437")
    for got in downloaded(downloads, names):
        expect(got in (report(before), report(date_line())),
               f"the report as the other hosts write it:\n{got!r}\nexpected\n{report(before)!r}")


def test_worked_example(page, downloads):
    example = json.loads(fixture("worked_example.json"))
    to_the_form(page, example)
    before = date_line()
    for i, f in enumerate(example["fields"]):
        page.wait(lambda: field_open(page, f), f"field {i} open at {f['col']}, {f['row']}")
        if i == 0:
            # The form has taken the mouse handler down: the system's pointer is back.
            expect(page.canvas.value_of_css_property("cursor") == "default",
                   "the system pointer shown over the form")
            expect_cursor_blinks(page)
        typed = [f["answer"]] if f["answer"] else []
        if not (f["yesno"] and f["answer"]):
            typed.append(Keys.ENTER)
        page.keys(*typed)
    page.wait(lambda: page.shows_cells(fixture("thanks.cells"), [(0, 0, 3, 3)]),
              "the thank-you page")
    expect(page.js("return !document.getElementById('again').hidden;"), "the report offered")
    expect_report(downloads, ["VEQ.APP"], example, before)
    page.wait(lambda: "downloaded as VEQ.APP" in read_as(page, "status"), "the download said")
    again = page.d.find_element(By.ID, "again")
    expect(again.is_displayed() and again.get_attribute("download") == "VEQ.APP",
           "a download-again link")
    page.quiet()
    # The link downloads the report again and leaves the keyboard with the program: the Enter
    # that the thank-you page asks for reaches it.
    os.remove(os.path.join(downloads, "VEQ.APP"))
    again.click()
    expect_report(downloads, ["VEQ.APP"], example, before)
    page.keys(Keys.ENTER)
    page.wait(lambda: page.shows_cells(fixture("board.cells"), [(0, 0, 3, 3)]), "the board page")
    page.quiet()
    page.keys(Keys.SPACE)
    page.wait(lambda: page.js("return veqapp.state;") == "ended", "the program ended")
    expect(page.js("return veqapp.exitCode;") == 0, "exit status 0")
    page.wait(lambda: "has ended" in read_as(page, "status"), "the end said")
    ActionChains(page.d).send_keys(Keys.TAB).perform()
    expect(page.js("return document.activeElement.id;") == "again", "Tab reaches download again")
    ActionChains(page.d).send_keys(Keys.TAB).perform()
    expect(page.js("return document.activeElement.id;") == "restart", "then start again")
    expect_nothing_fetched_elsewhere(page)
    expect_nothing_stored(page)



# Counts the animation frames the page asks the browser for.
RECORD_ANIMATION_FRAMES = """
    window.__frames = 0;
    const ask = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (f) => { window.__frames++; return ask(f); };"""


def frames_asked_over(page, seconds):
    """Animation frames asked for and pictures composed over this long."""
    page.js("window.__pictures = 0; window.__frames = 0; if (!window.__counting) "
            "veqapp.addEventListener('frame', () => window.__pictures++); "
            "window.__counting = true;")
    time.sleep(seconds)
    return page.js("return [window.__frames, window.__pictures];")


def test_sleeps_at_rest(page):
    # At rest on the main menu the page asks for no animation frame at all, nor in a field,
    # where the cursor blinks by the browser's own animation.
    page.to_main_menu()
    frames, pictures = frames_asked_over(page, 1.0)
    expect([frames, pictures] == [0, 0],
           f"no animation frame and no picture on the main menu at rest: {frames}, {pictures}")
    example = json.loads(fixture("worked_example.json"))
    page.keys(Keys.ARROW_DOWN)
    page.wait(lambda: page.highlight() == 2, "Apply highlighted")
    page.keys(Keys.ENTER)
    page.wait(lambda: page.row(1)[12:23] == example["title"], "the position menu")
    page.quiet()
    page.keys(Keys.ENTER)
    page.wait(lambda: field_open(page, example["fields"][0]), "the first field open")
    time.sleep(0.5)  # the question's glow done
    frames, pictures = frames_asked_over(page, 1.0)
    expect([frames, pictures] == [0, 0],
           f"no animation frame and no picture in a field at rest: {frames}, {pictures}")
    expect(cursor_mark(page)[0], "the cursor shown meanwhile")


def leaving_asks(page):
    """Whether leaving the page now would ask first: its beforeunload is refused."""
    return page.js("const e = new Event('beforeunload', { cancelable: true }); "
                   "window.dispatchEvent(e); return e.defaultPrevented;")


def ax_text(nodes, node):
    """The text of an accessibility node: its static texts' names, blanks at the ends dropped."""
    by_id = {n["nodeId"]: n for n in nodes}

    def text(n):
        if n.get("role", {}).get("value") in ("StaticText", "text"):
            return n.get("name", {}).get("value", "")
        return " ".join(t for t in (text(by_id[c]) for c in n.get("childIds", []) if c in by_id)
                        if t)
    return text(node).replace("\u00a0", " ").strip()


def live_regions(page):
    """The page's live regions in its accessibility tree: [politeness, text] each."""
    nodes = page.d.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    regions = []
    for n in nodes:
        live = [p["value"]["value"] for p in n.get("properties", []) if p["name"] == "live"]
        atomic = [p for p in n.get("properties", []) if p["name"] == "atomic"]
        if live and atomic:
            regions.append([live[0], ax_text(nodes, n)])
    return regions


def region(page, element_id):
    """The live region of the page's element with this id as its accessibility tree gives it:
    [politeness, text], or None where it is no live region."""
    d = page.d
    root = d.execute_cdp_cmd("DOM.getDocument", {"depth": 0})["root"]["nodeId"]
    node = d.execute_cdp_cmd("DOM.querySelector",
                             {"nodeId": root, "selector": "#" + element_id})["nodeId"]
    backend = d.execute_cdp_cmd("DOM.describeNode", {"nodeId": node})["node"]["backendNodeId"]
    nodes = d.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    for n in nodes:
        if n.get("backendDOMNodeId") == backend:
            live = [p["value"]["value"] for p in n.get("properties", []) if p["name"] == "live"]
            return [live[0], ax_text(nodes, n)] if live else None
    return None


def reads(page, politeness, words):
    return any(p == politeness and words in t for p, t in live_regions(page))


def read_as(page, name):
    """The text of one of the screen reader's regions: "page", "question", "echo" (what was
    typed), "menu", "message" or "status" (the page's own news)."""
    found = region(page, "read-" + name)
    expect(found is not None, f"the {name} region is a live region")
    return found[1]


def test_screen_reader_and_leaving(page):
    # A screen reader is given the page's words, the highlighted menu item, the open question
    # with what is typed in its field, and a message on the last row, assertively. Leaving asks
    # first only while the form is open.
    page.to_main_menu()
    page.wait(lambda: reads(page, "polite", "VeQ Application Generator v1.21"),
              f"the main menu's words read: {live_regions(page)}")
    page.wait(lambda: read_as(page, "menu") == "About VeQ", "About VeQ read as highlighted")
    expect(not leaving_asks(page), "leaving the main menu asks nothing")
    page.keys(Keys.ARROW_DOWN)
    page.wait(lambda: read_as(page, "menu") == "Apply",
              f"Apply read as highlighted: {live_regions(page)}")
    page.keys(Keys.ENTER)
    page.wait(lambda: reads(page, "polite", "ANSi Artist"), "the position menu's item read")
    page.quiet()
    page.keys(Keys.ENTER)
    page.wait(lambda: reads(page, "polite", "Lamers need not apply."), "the form's words read")
    page.wait(lambda: reads(page, "polite", "Handle:"), "the first question read")
    expect(leaving_asks(page), "leaving the open form asks first")
    page.keys("Pix")
    page.wait(lambda: read_as(page, "echo") == "Pix",
              f"what was typed read: {live_regions(page)}")
    expect(read_as(page, "question") == "Handle:", "the question not read again")
    # Through page 1 to its number field, left empty: its message is read at once.
    page.js("""
        const data = new DataTransfer();
        data.setData('text/plain', arguments[0]);
        document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data }));""",
            "el Moth\rSam Sample\r555\r555\rTown\rCA\r12345\r")
    page.wait(lambda: reads(page, "polite", "Years BBSing:"), "the number's question read")
    page.keys(Keys.ENTER)
    page.wait(lambda: reads(page, "assertive", "Invalid number - press any key to resume"),
              f"the message read assertively: {live_regions(page)}")
    page.keys("7")
    page.wait(lambda: read_as(page, "message") == "",
              f"the message gone: {live_regions(page)}")
    # The second field of a list is read with the list's question.
    page.js("""
        const data = new DataTransfer();
        data.setData('text/plain', arguments[0]);
        document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data }));""",
            "7\rmornings\rVeQ\rnone\rAnn\r")
    page.wait(lambda: read_as(page, "question") == "3 People you know: 2 of 3",
              f"the list's second field read with its question: {live_regions(page)}")
    expect(leaving_asks(page), "leaving the second page asks first")


def test_focus_kept(page):
    # The program keeps the keyboard: a click on the black margin gives it back, and a visible
    # hint says what to do while the program lacks it.
    page.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 1280, "height": 720, "deviceScaleFactor": 1, "mobile": False})
    try:
        page.wait(lambda: page.js("return innerWidth;") == 1280, "a wide viewport")
        page.to_main_menu()
        hint = page.d.find_element(By.ID, "hint")
        expect(not hint.is_displayed(), "no hint while the program has the keyboard")
        expect(not page.d.find_element(By.ID, "touch-keys").is_displayed(),
               "no touch keys without a touch screen")
        page.js("document.getElementById('keys').blur();")
        expect(hint.is_displayed() and hint.text == "click or tap the screen, then type",
               "the hint shown while the program lacks the keyboard")
        left, top, width, height = page.canvas_box()
        expect(left > 100, f"a margin left of the picture: {left}")
        ActionChains(page.d).move_by_offset(left / 2, top + height / 2).click().perform()
        page.wait(page.has_keys, "the keyboard back with the program after a margin click")
        expect(not hint.is_displayed(), "the hint gone")
        page.keys(Keys.ARROW_DOWN)
        page.wait(lambda: page.highlight() == 2, "the next key reaches the program")
    finally:
        ActionChains(page.d).reset_actions()
        page.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": VIEW_W, "height": VIEW_H, "deviceScaleFactor": 1, "mobile": False})


def test_ctrl_v_pastes(page):
    # Ctrl+V pastes the clipboard's text into the field as Ctrl+Shift+V does.
    example = json.loads(fixture("worked_example.json"))
    first = example["fields"][0]
    page.d.execute_cdp_cmd("Browser.grantPermissions", {
        "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"],
        "origin": page.js("return location.origin;")})
    to_the_form(page, example)
    page.wait(lambda: field_open(page, first), "the first field open")
    page.d.execute_async_script("const done = arguments[arguments.length - 1]; "
                                "navigator.clipboard.writeText('Pasted Moth').then(done, done);")
    page.js("window.__keys = []; document.addEventListener('keydown', "
            "(e) => window.__keys.push([e.code, e.defaultPrevented]));")
    ActionChains(page.d).key_down(Keys.CONTROL).send_keys("v").key_up(Keys.CONTROL).perform()
    answer = "Pasted Moth"
    page.wait(lambda: page.row(first["row"] - 1)[first["col"] - 1:][:len(answer)] == answer,
              "the clipboard's text in the field")
    kept = page.js("return window.__keys;")
    expect(["KeyV", False] in kept, f"Ctrl+V left to the browser, which pastes: {kept}")


def test_without_webassembly(page):
    # A browser without WebAssembly gets a page that says so, and what it must allow.
    failure = page.d.find_element(By.ID, "failure")
    page.wait(failure.is_displayed, "the failure shown")
    text = failure.text
    expect("WebAssembly" in text and "'wasm-unsafe-eval'" in text and "ASSERTIONS" not in text,
           f"the failure names WebAssembly and what the browser must allow: {text!r}")
    expect(not page.d.find_element(By.ID, "hint").is_displayed(), "no hint to click or tap")
    expect(page.js("return veqapp.state;") == "failed", "the page's state: failed")


def served(folder):
    """A server of this folder, and its address."""
    server = subprocess.Popen([sys.executable, SERVE, folder, "0"], stdout=subprocess.PIPE,
                              text=True)
    line = server.stdout.readline()
    return server, line.strip().split(" at ")[-1]


def test_webassembly_refused(page):
    # Under a security policy that refuses WebAssembly the page says so too.
    folder = tempfile.mkdtemp(prefix="veq-web-csp-")
    try:
        for name in os.listdir(PAGE_DIR):
            shutil.copy(os.path.join(PAGE_DIR, name), folder)
        index = os.path.join(folder, "index.html")
        with open(index) as f:
            html = f.read()
        policy = ('<meta http-equiv="Content-Security-Policy" '
                  'content="script-src \'self\'">')
        with open(index, "w") as f:
            f.write(html.replace('<meta charset="utf-8">', '<meta charset="utf-8">\n' + policy))
        server, url = served(folder)
        try:
            page = Page(page.d, url)
            test_without_webassembly(page)
        finally:
            server.terminate()
            server.wait()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def test_without_javascript(page):
    # With JavaScript off the page says what it needs, legibly, in sight.
    page.d.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
    try:
        page = Page(page.d, page.url)
    finally:
        page.d.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": False})
    shown = page.js("""
        const p = document.querySelector('noscript p');
        if (!p) return null;
        const r = p.getBoundingClientRect();
        return [p.textContent, getComputedStyle(p).color, r.left >= 0 && r.top >= 0 &&
                r.right <= innerWidth && r.bottom <= innerHeight && r.width > 0];""")
    expect(shown is not None and "JavaScript" in shown[0] and shown[1] == "rgb(221, 221, 221)" and
           shown[2], f"the message without JavaScript, light on black, in sight: {shown}")
    expect(not page.d.find_element(By.ID, "hint").is_displayed(), "no hint to click or tap")


def expect_icon(page):
    """The page's icon is a 48 x 48 picture."""
    size = page.d.execute_async_script("""
        const done = arguments[arguments.length - 1];
        fetch(document.querySelector('link[rel=icon]').href).then((r) => r.blob())
            .then(createImageBitmap).then((b) => done([b.width, b.height]), (e) => done(String(e)));""")
    expect(size == [48, 48], f"the page's icon: {size}")


def touch(page, kind, x, y):
    points = [] if kind == "touchEnd" else [{"x": x, "y": y}]
    page.d.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})


def tap_cell(page, col0, row0):
    x, y = page.cell_point(col0, row0)
    touch(page, "touchStart", x, y)
    touch(page, "touchEnd", x, y)


def soft_enter(page):
    """Enter from an on-screen keyboard: a key with no place."""
    for kind in ("rawKeyDown", "char", "keyUp"):
        page.d.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": kind, "key": "Enter", "code": "", "windowsVirtualKeyCode": 13,
            **({"text": "\r"} if kind == "char" else {})})


def commit(page, text, composed):
    """Text as an input method commits it, after composing it or at once."""
    if composed:
        for n in range(1, len(text)):
            page.d.execute_cdp_cmd("Input.imeSetComposition", {
                "text": text[:n], "selectionStart": n, "selectionEnd": n})
    page.d.execute_cdp_cmd("Input.insertText", {"text": text})


def test_phone_application(page, downloads):
    # On a phone, tapped through to the form, the whole worked example is given as an input
    # method commits text, with Enter from the on-screen keyboard; the report downloads byte
    # for byte. The keys a phone lacks are on buttons; a double tap is no full screen.
    example = json.loads(fixture("worked_example.json"))
    expect(page.d.find_element(By.ID, "touch-keys").is_displayed(), "the touch keys shown")
    left, top, width, height = page.canvas_box()
    expect(top == 0 and abs(width - 390) <= 1 and abs(height - 292.5) <= 1,
           f"the picture at the top, 4:3 across the phone: {[left, top, width, height]}")
    tapped_to_the_form(page, example)
    before = date_line()
    for i, f in enumerate(example["fields"]):
        page.wait(lambda: field_open(page, f), f"field {i} open at {f['col']}, {f['row']}")
        if f["answer"]:
            commit(page, f["answer"], composed=i % 2 == 0)
        if not (f["yesno"] and f["answer"]):
            soft_enter(page)
        page.wait(lambda: not field_open(page, f) or i + 1 == len(example["fields"]),
                  f"field {i} ended")
    page.wait(lambda: page.shows_cells(fixture("thanks.cells"), [(0, 0, 3, 3)]),
              "the thank-you page")
    expect_report(downloads, ["VEQ.APP"], example, before)
    expect(not leaving_asks(page), "leaving after the report asks nothing")
    tap_cell(page, 40, 12)
    tap_cell(page, 40, 12)
    time.sleep(0.3)
    expect(page.js("return document.fullscreenElement;") is None, "no full screen on a double tap")
    # The row's Esc is a key for the program: the thank-you page refuses it, and Enter still ends
    # the page.
    page.quiet()  # faded in: keys typed during the fade are flushed
    page.d.find_element(By.CSS_SELECTOR, "#touch-keys [data-code=Escape]").click()
    expect(page.has_keys(), "the keyboard kept with the program after a button")
    soft_enter(page)
    page.wait(lambda: page.shows_cells(fixture("board.cells"), [(0, 0, 3, 3)]), "the board page")


def tap_point(page, x, y):
    touch(page, "touchStart", x, y)
    touch(page, "touchEnd", x, y)


def tap_element(page, selector):
    """A tap in the middle of the page's element."""
    x, y = page.js("const r = document.querySelector(arguments[0]).getBoundingClientRect(); "
                   "return [r.left + r.width / 2, r.top + r.height / 2];", selector)
    tap_point(page, x, y)


def tapped_to_the_form(page, example):
    """On a phone, from the page's start to the worked example's first field, by taps."""
    page.to_title()
    tap_cell(page, 40, 10)
    page.wait(lambda: page.highlight() == 1, "the main menu after a tap")
    page.quiet()
    expect(page.has_keys(), "the keyboard's element focused by the tap")
    tap_cell(page, 40, 13)
    page.wait(lambda: page.row(1)[12:23] == example["title"], "the position menu after a tap")
    page.quiet()
    tap_cell(page, 17, 1)
    page.wait(lambda: field_open(page, example["fields"][0]), "the first field open")


def field_shows(page, f, text):
    """Whether the field holds this text and blanks (its fill) after it."""
    cells = page.row(f["row"] - 1)[f["col"] - 1:f["col"] - 1 + f["width"]]
    return cells.startswith(text) and cells[len(text):].strip(" \u2591") == ""


def typed_in_the_first_field(page, text):
    """On a phone, the worked example's first field reached by taps and text typed into it, the
    cursor after it; the field."""
    example = json.loads(fixture("worked_example.json"))
    tapped_to_the_form(page, example)
    first = example["fields"][0]
    commit(page, text, composed=False)
    page.wait(lambda: field_shows(page, first, text) and
              page.screen()[1] == (first["col"] - 1 + len(text), first["row"] - 1),
              "the answer typed")
    return first


def test_tap_keeps_the_answer(page):
    # On a phone a tap on the screen brings the keyboard back and moves nothing in a form: typed
    # on after two taps left of the last, the answer goes on where it stood. Taps on the menus'
    # items still choose them (on the way to the form).
    first = typed_in_the_first_field(page, "Abcdefg")
    for col0 in (first["col"] + 3, first["col"] - 2):
        tap_cell(page, col0, first["row"] - 1)
        time.sleep(0.3)  # for a tap that moved the cursor to have moved it
    expect(page.has_keys(), "the keyboard with the program after the taps")
    commit(page, "Z", composed=False)
    page.wait(lambda: field_shows(page, first, "AbcdefgZ"),
              f"the answer typed on at its end: {page.row(first['row'] - 1)!r}", timeout=5)


def test_full_screen_keeps_the_keys(page):
    # On a phone "Full screen" puts the whole page in full screen, the row of keys and the bar
    # included: the keys reach the program there, and the same button leads out.
    page.to_title()
    tap_cell(page, 40, 10)
    page.wait(lambda: page.highlight() == 1, "the main menu after a tap")
    page.quiet()
    tap_element(page, "#full-screen")
    page.wait(lambda: page.js("return document.fullscreenElement && "
                              "document.fullscreenElement.id;") == "app", "the page in full screen")
    inside = page.js("""
        const f = document.fullscreenElement;
        return ['#vga', '#touch-keys', '#full-screen', '#controls'].map((s) => {
          const e = document.querySelector(s), r = e.getBoundingClientRect();
          return f.contains(e) && r.width > 0 && r.bottom <= innerHeight + 1 && r.top >= 0;
        });""")
    expect(inside == [True] * 4,
           f"the picture, the keys and the bar in sight in full screen: {inside}")
    expect(page.js("return document.getElementById('full-screen').textContent;") ==
           "Leave full screen", "the button's name says the way out")
    tap_element(page, "#touch-keys [data-code=ArrowDown]")
    page.wait(lambda: page.highlight() == 2, "Down from the row of keys in full screen")
    tap_element(page, "#full-screen")
    page.wait(lambda: page.js("return document.fullscreenElement;") is None, "full screen left")
    page.wait(lambda: page.js("return document.getElementById('full-screen').textContent;") ==
              "Full screen", "the button's name again")


def composing_shown(page, where):
    """What is shown as being composed in the picture or the typing strip: [text, left, top]
    (CSS px), or None."""
    return page.js("""
        const c = document.querySelector(arguments[0] + ' .composing');
        if (!c || c.hidden) return null;
        const r = c.getBoundingClientRect();
        return r.width > 0 ? [c.textContent, r.left, r.top] : null;""", where)


def test_composition_shown_then_ended_by_enter(page):
    # On a phone the text an input method composes shows where it will go, at the cursor, in the
    # picture and in the strip of the row being typed; an Enter during the composition types it
    # into its own field before it ends the field.
    example = json.loads(fixture("worked_example.json"))
    tapped_to_the_form(page, example)
    first, second = example["fields"][:2]
    for n in range(1, 4):
        page.d.execute_cdp_cmd("Input.imeSetComposition", {
            "text": "Pix"[:n], "selectionStart": n, "selectionEnd": n})
    left, top = page.cell_point(first["col"] - 1, first["row"] - 1)
    _, _, w, h = page.canvas_box()
    shown = composing_shown(page, "#picture")
    expect(shown is not None and shown[0] == "Pix" and abs(shown[1] - (left - w / 160)) <= 1 and
           abs(shown[2] - (top - h / 50)) <= 1,
           f"'Pix' shown at the cursor's cell ({left - w / 160}, {top - h / 50}): {shown}")
    expect((composing_shown(page, "#typing") or [None])[0] == "Pix", "and in the typing strip")
    expect(field_shows(page, first, ""), "nothing typed meanwhile")
    soft_enter(page)
    page.wait(lambda: field_open(page, second), "the next field open")
    page.quiet()
    expect(field_shows(page, first, "Pix") and field_shows(page, second, ""),
           f"'Pix' in Handle, Real Name empty: {page.row(first['row'] - 1)!r}, "
           f"{page.row(second['row'] - 1)!r}")
    expect(composing_shown(page, "#picture") is None, "no composition shown after it")


def test_phone_typing_strip_and_viewport(page):
    # On a phone, while a field is open, the row being typed is shown again above the keys,
    # magnified at least twice the picture's cells, dot for dot the picture's (the VGA's font and
    # colours); lying down with the on-screen keyboard up, the picture takes the whole height
    # left and the keys stand beside it.
    first = typed_in_the_first_field(page, "Pixel")

    def strip():
        return page.js("""
            const t = document.getElementById('typing-cells'), r = t.getBoundingClientRect();
            if (r.width === 0) return null;
            const got = t.getContext('2d').getImageData(0, 0, t.width, t.height).data;
            const p = veqapp.picture.data, row = veqapp.screen.cursorRow;
            // The first column of the picture whose cells the strip shows, or -1.
            let from = -1;
            for (let col = 0; from < 0 && col + t.width / 9 <= 80; col++) {
              let same = true;
              for (let y = 0; same && y < 16; y++)
                for (let x = 0; same && x < t.width; x++)
                  for (let k = 0; k < 4; k++)
                    same = same && got[(y * t.width + x) * 4 + k] ===
                      p[((row * 16 + y) * 720 + col * 9 + x) * 4 + k];
              if (same) from = col;
            }
            return [r.height / 16, from, t.width / 9, r.bottom];""")
    _, _, _, height = page.canvas_box()
    shown = strip()
    expect(shown is not None and shown[0] >= 2 * height / 400,
           f"the strip's dots at least twice the picture's {height / 400:.2f} px: {shown}")
    expect(shown[1] <= first["col"] - 1 and shown[1] + shown[2] >= first["col"] - 1 + 6,
           f"the strip showing the field's cells, 'Pixel' and the cursor: {shown}")
    keys_top = page.js("return document.getElementById('touch-keys').getBoundingClientRect().top;")
    expect(shown[3] <= keys_top + 1, f"the strip above the keys: {shown[3]} > {keys_top}")
    # Lying down, with the on-screen keyboard taking the lower half.
    page.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 844, "height": 180, "deviceScaleFactor": 2, "mobile": True})
    page.wait(lambda: page.js("return innerHeight;") == 180, "a short landscape viewport")

    def beside():
        """The picture's box and the keys' left and bottom."""
        return page.canvas_box() + page.js(
            "const r = document.getElementById('touch-keys').getBoundingClientRect(); "
            "return [r.left, r.bottom];")
    try:
        page.wait(lambda: beside()[4] >= sum(beside()[0:3:2]) - 1, "the keys beside the picture",
                  timeout=5)
    except Failure:
        pass  # said below, with the figures
    left, top, width, height, keys_left, keys_bottom = beside()
    expect(height >= 0.95 * 180 and abs(width - height * 4 / 3) <= 1,
           f"the picture taking the whole height: {[left, top, width, height]}")
    expect(keys_left >= left + width - 1 and keys_bottom <= 181,
           f"the keys beside the picture, in sight: {[keys_left, keys_bottom]} beside "
           f"{[left, top, width, height]}")


def test_loading_shown_and_said(page):
    # Over a slow link the page shows at once that it is loading, and how far, and says it in
    # a status region, until the program's first picture.
    d = page.d
    d.execute_cdp_cmd("Network.enable", {})
    d.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 800, "downloadThroughput": 40000,
        "uploadThroughput": 40000})
    try:
        d.get("about:blank")
        d.execute_cdp_cmd("Page.navigate", {"url": page.url})
        started = time.monotonic()
        first_seen, said = None, []
        while time.monotonic() - started < 60:
            try:
                state = page.js("const l = document.getElementById('loading'); return [l && "
                                "l.getBoundingClientRect().width > 0 && !l.hidden ? "
                                "l.textContent : null, window.veqapp && veqapp.firstFrameAt];")
                status = region(page, "loading")
            except Exception:  # the page not there yet
                time.sleep(0.1)
                continue
            if state[0] and first_seen is None:
                first_seen = time.monotonic() - started
            if status and status[0] == "polite" and (not said or said[-1] != status[1]):
                said.append(status[1])
            if state[1] is not None:
                break
            time.sleep(0.1)
        took = time.monotonic() - started
        print(f"  loading shown after {first_seen} s, the first picture after {took:.1f} s",
              flush=True)
        expect(first_seen is not None and first_seen < 0.3 * took,
               f"the loading shown at once: after {first_seen} s of {took:.1f} s")
        percents = [int(t.split()[-2]) for t in said if t.endswith(" %")]
        expect(len(percents) >= 3 and percents == sorted(percents) and
               all(t.startswith("Loading the VeQ Application Generator") for t in said if t),
               f"the loading said as it goes: {said}")
        page.wait(lambda: page.js("return document.getElementById('loading').hidden;"),
                  "the loading gone with the first picture")
    finally:
        d.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        d.execute_cdp_cmd("Network.disable", {})


# A browser whose audio cannot be made: its constructor throws.
NO_AUDIO = """
    window.AudioContext = window.webkitAudioContext = function () {
      throw new DOMException('no audio device', 'NotSupportedError');
    };"""


def test_keys_without_sound(page):
    # Where the browser's audio cannot be made, the keys and the pointer reach the program all
    # the same.
    page.to_main_menu()
    page.keys(Keys.ARROW_DOWN)
    page.wait(lambda: page.highlight() == 2, "Apply highlighted after Down")
    x, y = page.cell_offset(40, 14)
    ActionChains(page.d).move_to_element_with_offset(page.canvas, x, y).perform()
    page.wait(lambda: page.highlight() == 3, "QUiT highlighted under the pointer")
    page.quiet()
    ActionChains(page.d).click().perform()
    page.wait(lambda: page.js("return veqapp.state;") == "ended", "QUiT chosen by a click")


# What the question region is given at each field of the worked example, as it opens.
WORKED_QUESTIONS = [
    "Handle:", "Real Name:", "Phone Number:", "Data Number:", "City:", "State:", "Zip Code:",
    "Years BBSing:", "Best time to call you:", "Current Affils:", "Past Affils:",
    "3 People you know:", "3 People you know: 2 of 3", "3 People you know: 3 of 3",
    "3 Boards you're on:", "3 Boards you're on: 2 of 3", "3 Boards you're on: 3 of 3",
    "Years Drawing:", "Programs Used:", "Specialties (Fonts, Skulls, etc..)",
    "Can you do animation ansis? N", "Can you do 1OO+ line ansis? N",
    "Rate your ability on a scale of 1 - 10: 1"]


def paste(page, text):
    page.js("""
        const data = new DataTransfer();
        data.setData('text/plain', arguments[0]);
        document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data }));""", text)


def test_every_question_read(page):
    # Every field that opens is read with its question, the specialties' above their field, each
    # field of a list after its first with its place; the modem lines with the modem question.
    example = json.loads(fixture("worked_example.json"))
    to_the_form(page, example)
    for i, f in enumerate(example["fields"]):
        page.wait(lambda: field_open(page, f), f"field {i} open at {f['col']}, {f['row']}")
        page.wait(lambda: read_as(page, "question") == WORKED_QUESTIONS[i],
                  f"field {i} read as {WORKED_QUESTIONS[i]!r}, not "
                  f"{read_as(page, 'question')!r}", timeout=5)
        typed = [f["answer"]] if f["answer"] else []
        if not (f["yesno"] and f["answer"]):
            typed.append(Keys.ENTER)
        page.keys(*typed)
    page = Page(page.d, page.url)
    page.to_main_menu()
    page.keys(Keys.ARROW_DOWN)
    page.wait(lambda: page.highlight() == 2, "Apply highlighted")
    page.keys(Keys.ENTER)
    page.wait(lambda: page.attr(12, 1) == 0x7E, "the position menu")
    page.quiet()
    page.keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ARROW_DOWN)
    page.wait(lambda: page.row(10)[11:24].strip() == "Courier" and page.attr(14, 10) == 0x7E,
              "Courier selected")
    page.quiet()
    page.keys(Keys.ENTER)
    page.wait(lambda: read_as(page, "question") == "Handle:", "the form")
    paste(page, "".join(f["answer"] + "\r" for f in example["fields"][:17]))
    for place in ("", " 2 of 3", " 3 of 3"):
        page.wait(lambda: read_as(page, "question") == "List modem types/speeds:" + place,
                  f"the modem line read with its question{place}")
        page.keys("V.32", Keys.ENTER)


def test_pointer_never_read(page):
    # The glyph pointer over the menu's words is not read: the page and the highlighted item read
    # whole under it.
    page.to_title()
    x, y = page.cell_offset(38, 12)
    ActionChains(page.d).move_to_element_with_offset(page.canvas, x, y).perform()
    page.keys(Keys.ENTER)
    page.wait(lambda: page.highlight() == 1, "the main menu, About highlighted")
    page.wait(lambda: page.pointer_cells() == (38, 12, 3, 3),
              f"the glyph pointer over 'About': {page.pointer_cells()}")
    page.wait(lambda: "VeQ Application Generator v1.21" in read_as(page, "page"), "the page read")
    expect("About VeQ" in read_as(page, "page") and "Apply" in read_as(page, "page"),
           f"the page read whole under the pointer: {read_as(page, 'page')!r}")
    page.wait(lambda: read_as(page, "menu") == "About VeQ",
              f"the item read whole under the pointer: {read_as(page, 'menu')!r}", timeout=5)
    x, y = page.cell_offset(39, 13)
    ActionChains(page.d).move_to_element_with_offset(page.canvas, x, y).perform()
    page.wait(lambda: page.highlight() == 2, "Apply highlighted under the pointer")
    page.wait(lambda: read_as(page, "menu") == "Apply",
              f"Apply read whole under the pointer: {read_as(page, 'menu')!r}", timeout=5)


# Counts what each of the screen reader's regions is given, change by change.
RECORD_READING = """
    window.__given = {};
    document.addEventListener('DOMContentLoaded', () => {
      for (const e of document.querySelectorAll('#reader [aria-live]')) {
        window.__given[e.id] = [];
        new MutationObserver(() => window.__given[e.id].push(e.textContent))
            .observe(e, { childList: true, characterData: true, subtree: true });
      }
    });"""


def test_reading_without_noise(page):
    # Typed slowly, each character is read, the same twice included, and the question is not read
    # again; the switch to insert or overwrite is read; decoration is never read, and
    # letter-spaced words are read as words.
    page.to_main_menu()
    words = read_as(page, "page").split()
    decoration = [w for w in words if not any(c.isalnum() for c in w)]
    expect(words and not decoration, f"no decoration read: {decoration} in {words}")
    page.keys(Keys.ENTER)
    page.wait(lambda: "Visual eQuinox" in read_as(page, "page"),
              f"the About page's letter-spaced words read as words: {read_as(page, 'page')!r}")
    page = Page(page.d, page.url, RECORD_READING)
    example = json.loads(fixture("worked_example.json"))
    to_the_form(page, example)
    page.wait(lambda: read_as(page, "question") == "Handle:", "the question read")
    page.js("for (const k in window.__given) window.__given[k] = [];")
    for c in "Pixx":
        page.keys(c)
        page.quiet(400)
    page.keys(Keys.INSERT)
    page.quiet(400)
    page.keys(Keys.INSERT)
    page.quiet(400)
    given = page.js("return window.__given;")
    echoes = [t.replace("\u00a0", "") for t in given["read-echo"]]
    expect(echoes[:4] == ["P", "i", "x", "x"] and len(echoes) == 6 and
           sorted(echoes[4:]) == ["insert", "overwrite"],
           f"each character read, then the switches: {given['read-echo']}")
    expect(given["read-question"] == [], f"the question not read again: {given['read-question']}")
    expect(read_as(page, "echo") == echoes[-1], "the last of them in the accessibility tree")


def test_after_the_end(page):
    # Once the program has ended Tab and Shift+Tab move through the page's controls, and the end
    # is said.
    page.to_main_menu()
    page.keys(Keys.ARROW_UP)
    page.wait(lambda: page.highlight() == 3, "QUiT highlighted")
    page.keys(Keys.ENTER)
    page.wait(lambda: page.js("return veqapp.state;") == "ended", "the program ended")
    page.wait(lambda: "has ended" in read_as(page, "status"), "the end said")
    ActionChains(page.d).send_keys(Keys.TAB).perform()
    expect(page.js("return document.activeElement.id;") == "restart",
           "Tab reaches start again")
    ActionChains(page.d).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
    expect(page.has_keys(), "Shift+Tab goes back to the program's input")
    ActionChains(page.d).send_keys(Keys.TAB, Keys.ENTER).perform()
    page.wait(lambda: page.js("return veqapp.state;") == "running",
              "started again from the keyboard")
    page.to_title()


def test_fade_on_the_page_clock(page):
    # The title fades in over the start-up lines' black: white text reaches full brightness in
    # 63 steps, one per frame of the virtual PC. A machine loaded by other work can hold the
    # page back past a whole frame, and the program then takes its step at the next retrace;
    # one such frame in a fade still keeps it within its time. The page is loaded up to three
    # times, and one of the fades must keep the pace.
    problems = []
    for attempt in range(3):
        if attempt:
            page = Page(page.d, page.url, page.before)
        problem = fade_problem(page)
        if problem is None:
            return
        problems.append(problem)
        print(f"  fade {attempt + 1}: {problem}", flush=True)
    raise Failure("; ".join(problems))


def fade_problem(page):
    """What is wrong with the title's fade in the page, or None. Each picture's level of a white
    pixel is recorded with the page's time when it was composed, from the first picture on."""
    page.to_title()
    log = page.js("return window.__fade;")
    # The fade in: from the first picture with the pixel lit to the first at full brightness.
    levels = [entry for entry in log if entry[2] > 0]
    if not levels:
        return "the white pixel never lit"
    end = next((i for i, e in enumerate(levels) if e[2] == 255), None)
    if end is None:
        return f"the white pixel never at full brightness: {[e[2] for e in levels]}"
    fade = levels[:end + 1]
    steps = [e[2] for e in fade]
    numbers = [e[0] for e in fade]
    if len(fade) != 63 or steps != sorted(set(steps)):
        return f"not 63 pictures each a step brighter: {steps}"
    gaps = [b - a for a, b in zip(numbers, numbers[1:])]
    if any(g < 1 for g in gaps) or sum(g - 1 for g in gaps) > 1:
        return f"not on 63 frames one after the other, but for one at most: {numbers}"
    took = fade[-1][1] - fade[0][1]
    print(f"  the fade: {took:.1f} ms from its first step to its last", flush=True)
    want = 62 * FRAME_MS  # the 64 frames of the fade: 913 ms from its start to its end
    if abs(took - want) > 0.02 * want:
        return f"{took:.1f} ms from the first to the last step, not {want:.1f} ms within 2 %"
    return None


def white_pixel():
    """A pixel (row, column) that is white in the title's frame."""
    want = fixture("title.rgba")
    for i in range(0, len(want), 4):
        if want[i:i + 3] == b"\xff\xff\xff":
            return (i // 4) // WIDTH, (i // 4) % WIDTH
    raise Failure("no white pixel on the title")


def as_phone(driver, phone):
    """The browser as a phone held upright, with a touch screen, or as the desktop again."""
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                           {"enabled": phone, "maxTouchPoints": 5})
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 390 if phone else VIEW_W, "height": 844 if phone else VIEW_H,
        "deviceScaleFactor": 2 if phone else 1, "mobile": phone})


def main():
    work = tempfile.mkdtemp(prefix="veq-web-test-")
    server, url = served(PAGE_DIR)
    driver = None
    passed = failed = 0
    try:
        expect(url.startswith("http://127.0.0.1:"), f"the server's address: {url!r}")
        driver = chromium.start(CHROMIUM, CHROMEDRIVER, os.path.join(work, "profile"),
                                ["--autoplay-policy=no-user-gesture-required"])
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": VIEW_W, "height": VIEW_H, "deviceScaleFactor": 1, "mobile": False})
        tests = [test_title_pixels, test_single_file_title, test_canvas_keeps_4_3_on_black,
                 test_keys_and_pointer, test_paste, test_worked_example, test_sleeps_at_rest,
                 test_screen_reader_and_leaving, test_focus_kept, test_ctrl_v_pastes,
                 test_without_webassembly, test_webassembly_refused, test_without_javascript,
                 test_phone_application, test_tap_keeps_the_answer, test_full_screen_keeps_the_keys,
                 test_composition_shown_then_ended_by_enter, test_phone_typing_strip_and_viewport,
                 test_loading_shown_and_said, test_keys_without_sound, test_every_question_read,
                 test_pointer_never_read, test_reading_without_noise, test_after_the_end,
                 test_fade_on_the_page_clock]
        phone = {test_phone_application, test_tap_keeps_the_answer,
                 test_full_screen_keeps_the_keys, test_composition_shown_then_ended_by_enter,
                 test_phone_typing_strip_and_viewport}
        # What is in the page before its own script runs, for the tests that need it.
        before_page = {test_paste: RECORD_AUDIO, test_sleeps_at_rest: RECORD_ANIMATION_FRAMES,
                       test_without_webassembly: "delete window.WebAssembly;",
                       test_keys_without_sound: NO_AUDIO}
        only = os.environ.get("VEQ_WEB_TEST")
        for test in tests:
            if only and only not in test.__name__:
                continue
            downloads = os.path.join(work, test.__name__)
            os.makedirs(downloads)
            driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                   {"behavior": "allow", "downloadPath": downloads})
            started = time.monotonic()
            try:
                fade = test is test_fade_on_the_page_clock
                before = RECORD_PICTURES % white_pixel() if fade else before_page.get(test)
                if test in phone:
                    as_phone(driver, True)
                single = test is test_single_file_title
                if single:
                    alone = os.path.join(work, "one-file")
                    os.makedirs(alone)
                    shutil.copy(SINGLE_FILE, alone)
                    at = "file://" + os.path.join(alone, os.path.basename(SINGLE_FILE))
                page = Page(driver, at if single else url, before)
                if test in (test_worked_example, test_phone_application):
                    test(page, downloads)
                else:
                    test(page)
                passed += 1
                print(f"ok {test.__name__} ({time.monotonic() - started:.1f} s)", flush=True)
            except Exception as e:  # one test's failure must not hide the others'
                failed += 1
                detail = str(e) if isinstance(e, Failure) else traceback.format_exc()
                print(f"FAILED {test.__name__}: {detail}", flush=True)
            finally:
                if test in phone:
                    as_phone(driver, False)
    finally:
        if driver:
            driver.quit()
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
