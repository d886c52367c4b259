// The calls of the browser back end into its page, linked into lumen.js: the frame's list
// (FrameList JSON) goes to the page's painter (tools/web/lumen-page.js), which draws it with the
// canvas's own 2D drawing.
mergeInto(LibraryManager.library, {
  lumen_canvas_paint: function (jsonPointer) {
    Module.lumenPaint(JSON.parse(UTF8ToString(jsonPointer)));
  },
});
