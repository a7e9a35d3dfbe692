// The web host's calls into the page, each handed to the page's object Module.veqHost (the
// page's script, or a test standing in for the browser). See page.h for what each does.
mergeInto(LibraryManager.library, {
  veq_page_now: function () {
    return Module.veqHost.now();
  },

  veq_page_sleep__deps: ['$Asyncify'],
  veq_page_sleep: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.veqHost.sleep(ms, wakeUp);
    });
  },

  veq_page_take_event: function (event, text, capacity) {
    var e = Module.veqHost.takeEvent(capacity);
    var at = event >> 2;
    if (!e) {
      HEAP32[at] = 0;
      return;
    }
    HEAP32[at] = e.kind;
    HEAP32[at + 1] = e.modifiers | 0;
    HEAP32[at + 2] = e.x | 0;
    HEAP32[at + 3] = e.y | 0;
    HEAP32[at + 4] = e.buttons | 0;
    stringToUTF8(e.code || '', event + 20, 32);
    stringToUTF8(e.key || '', event + 52, 32);
    if (e.text) {
      var n = Math.min(e.text.length, capacity);
      for (var i = 0; i < n; i++) HEAPU32[(text >> 2) + i] = e.text[i];
      HEAP32[at + 2] = n;
    }
  },

  veq_page_frame: function (rgba, text, readingText, colours, cursorColumn, cursorRow, cursorShown,
                            cursorFirst, cursorLast, frameNumber, ownPointer, x, y, width, height) {
    Module.veqHost.frame({
      rgba: HEAPU8.subarray(rgba, rgba + 720 * 400 * 4),
      text: HEAPU8.subarray(text, text + 4000),
      readingText: HEAPU8.subarray(readingText, readingText + 4000),
      colours: HEAPU32.subarray(colours >> 2, (colours >> 2) + 16),
      cursorColumn: cursorColumn,
      cursorRow: cursorRow,
      cursorShown: cursorShown !== 0,
      cursorFirst: cursorFirst,
      cursorLast: cursorLast,
      number: frameNumber,
      ownPointer: ownPointer !== 0,
      changed: { x: x, y: y, width: width, height: height },
    });
  },

  veq_page_sound: function (hz) {
    Module.veqHost.sound(hz);
  },

  veq_page_report: function (bytes, size) {
    Module.veqHost.report(HEAPU8.slice(bytes, bytes + size));
  },

  veq_page_error: function (message) {
    Module.veqHost.error(UTF8ToString(message));
  },
});
