// The imports of the game's module: each hands its work to the page object
// given to the module's factory (Module.page). The two waits suspend the
// program through Asyncify and resume it from an event: a key or a timeout.
mergeInto(LibraryManager.library, {
  web_start: function (glyphs, palette, keyNames, otherKey, typedGlyphBase) {
    Module.page.start(
      HEAPU32.slice(glyphs >> 2, (glyphs >> 2) + 256),
      HEAPU8.slice(palette, palette + 48),
      UTF8ToString(keyNames),
      otherKey,
      typedGlyphBase);
  },
  web_present: function (cells, count, width, row, column, visible, first,
                         last, border) {
    Module.page.present(HEAPU32.subarray(cells >> 2, (cells >> 2) + count),
                        width, row, column, visible !== 0, first, last,
                        border);
  },
  web_wait_key: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.nextKey(wakeUp);
    });
  },
  web_poll_key: function () {
    return Module.page.pollKey();
  },
  web_sleep: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      setTimeout(wakeUp, milliseconds);
    });
  },
  web_time_of_day: function (parts) {
    var now = new Date();
    HEAP32[parts >> 2] = now.getHours();
    HEAP32[(parts >> 2) + 1] = now.getMinutes();
    HEAP32[(parts >> 2) + 2] = now.getSeconds();
    HEAP32[(parts >> 2) + 3] = Math.floor(now.getMilliseconds() / 10);
  },
  web_beep: function () {
    Module.page.beep();
  },
  web_record_size: function () {
    return Module.page.record.bytes().length;
  },
  web_record_copy: function (text) {
    HEAPU8.set(Module.page.record.bytes(), text);
  },
  web_record_keep: function (lines, size) {
    Module.page.record.keep(UTF8ToString(lines, size));
  },
  web_record_told: function (line, text) {
    Module.page.record.told(line, UTF8ToString(text));
  },
  web_replay_at: function (answers, total) {
    Module.page.replayAt(answers, total);
  },
  web_replay_ended: function () {
    Module.page.replayEnded();
  },
  web_replay_seek: function () {
    return Module.page.replaySeek();
  },
  web_story_record_size: function () {
    return Module.page.storyRecord().length;
  },
  web_story_record_copy: function (text) {
    HEAPU8.set(Module.page.storyRecord(), text);
  },
  web_story_told: function (json) {
    Module.page.storyTold(UTF8ToString(json));
  },
  web_record_noted: function (text) {
    Module.page.record.noted(UTF8ToString(text));
  },
  web_record_about: function (names, turn, move, maxMoves) {
    Module.page.record.about(UTF8ToString(names), turn, move, maxMoves);
  },
});
