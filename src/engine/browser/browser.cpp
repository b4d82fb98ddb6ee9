/*
 * Passes the game's calls on to the web page through small JavaScript functions, compiled in only
 * under __EMSCRIPTEN__; elsewhere the methods give a fixed answer or do nothing, except that the
 * frame loop becomes a plain loop. What must last between calls sits on the JavaScript Module
 * object, apart from the frame callback, which a C++ static holds. RunFrames also installs the
 * input and visibility listeners, so TakeHidden notices a tab that was hidden and shown again only
 * once RunFrames has run.
 */
#include "engine/browser/browser.h"

#include <utility>

#include "platform/log.h"
#include "platform/storage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// clang-format off
EM_JS(void, vm_browser_flush, (), {
    if (typeof FS === 'undefined' || !FS.syncfs) return;
    if (!Module.vmFlush) {
        Module.vmFlush = function() {
            // Any number of requests during a copy fold into one flag: three writes while one copy
            // runs cause one further copy, not three.
            if (Module.vmFlushBusy) { Module.vmFlushAgain = true; return; }
            Module.vmFlushBusy = true;
            FS.syncfs(false, function(err) {
                if (err) console.error('vantry-mobbel: the save did not reach IndexedDB: ' + err);
                // A failed copy is counted too, after its error is logged.
                Module.vmFlushed = (Module.vmFlushed || 0) + 1;
                Module.vmFlushBusy = false;
                // The busy flag is already down here; were it still up, this call would only set
                // vmFlushAgain again and no copy would start.
                if (Module.vmFlushAgain) { Module.vmFlushAgain = false; Module.vmFlush(); }
            });
        };
    }
    Module.vmFlush();
});

// Returns 0 only when the picture cannot be read; 1 means a share or download was begun, not that
// it was completed.
EM_JS(int, vm_browser_share, (const char* path, const char* text), {
    var file = UTF8ToString(path);
    var name = file.split('/').pop();
    var bytes;
    try { bytes = FS.readFile(file); } catch (e) { return 0; }
    var blob = new Blob([bytes], { type: 'image/png' });
    var download = function() {
        var url = URL.createObjectURL(blob);
        var a = document.createElement('a');
        a.href = url; a.download = name; a.style.display = 'none';
        document.body.appendChild(a); a.click(); a.remove();
        // The URL outlives the click by ten seconds, because the browser may still be reading the
        // blob after click() returns.
        setTimeout(function() { URL.revokeObjectURL(url); }, 10000);
    };
    try {
        var shared = new File([blob], name, { type: 'image/png' });
        var data = { files: [shared], text: UTF8ToString(text) };
        if (navigator.canShare && navigator.canShare(data)) {
            // AbortError means the player closed the share sheet, so no download follows; any
            // other refusal falls back to one.
            navigator.share(data).catch(function(e) { if (e && e.name !== 'AbortError') download(); });
            return 1;
        }
    } catch (e) {}
    download();
    return 1;
});

EM_JS(void, vm_browser_set_state, (const char* name), {
    Module.vmState = UTF8ToString(name);
});

EM_JS(void, vm_browser_first_frame, (), {
    Module.vmFirstFrame = true;
    if (typeof Module.onFirstFrame === 'function') Module.onFirstFrame();
});

EM_JS(void, vm_browser_script_end, (const char* line), {
    var text = UTF8ToString(line);
    Module.vmScriptEnd = text;
    if (typeof Module.onScriptEnd === 'function') Module.onScriptEnd(text);
});

// The first touch, click or key starts the sound: browsers keep an audio context suspended
// until the player does something. emscripten's OpenAL keeps its contexts in AL.contexts.
EM_JS(void, vm_browser_resume_audio_on_input, (), {
    var resume = function() {
        if (typeof AL !== 'undefined' && AL.contexts) {
            for (var id in AL.contexts) {
                var c = AL.contexts[id];
                if (c && c.audioCtx && c.audioCtx.state !== 'running') c.audioCtx.resume();
            }
        }
    };
    ['touchstart', 'touchend', 'mousedown', 'keydown', 'pointerdown'].forEach(function(type) {
        // The listeners stay in place, so a context that is suspended again later resumes at the
        // next input. Capturing on the window hears the event before handlers further down can
        // stop it.
        window.addEventListener(type, resume, { capture: true, passive: true });
    });
    Module.vmFlushed = Module.vmFlushed || 0;
    Module.vmWasHidden = document.hidden;
    document.addEventListener('visibilitychange', function() {
        if (document.hidden) Module.vmWasHidden = true;
    });
});

// Reading clears the flag, but a tab that is hidden right now still reports 1 on every call.
EM_JS(int, vm_browser_take_hidden, (), {
    var was = Module.vmWasHidden || document.hidden;
    Module.vmWasHidden = false;
    return was ? 1 : 0;
});
// clang-format on
#endif

namespace vm {

bool Browser::active() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    return false;
#endif
}

void Browser::RunFrames(std::function<bool()> frame) {
#ifdef __EMSCRIPTEN__
    static std::function<bool()> current;
    // Kept in a static because the main loop takes a plain function pointer, which cannot capture,
    // and because set_main_loop's last argument, 1, unwinds this call without returning.
    current = std::move(frame);
    vm_browser_resume_audio_on_input();
    // 0 frames a second: one call per animation frame, which a hidden tab does not get.
    emscripten_set_main_loop(
        [] {
            if (!current()) {
                emscripten_cancel_main_loop();
            }
        },
        0, 1);
#else
    while (frame()) {
    }
#endif
}

bool Browser::TakeHidden() {
#ifdef __EMSCRIPTEN__
    return vm_browser_take_hidden() != 0;
#else
    return false;
#endif
}

void Browser::FilesChanged() {
#ifdef __EMSCRIPTEN__
    vm_browser_flush();
#endif
}

bool Browser::SharePicture(const std::filesystem::path& file, const std::string& text) {
#ifdef __EMSCRIPTEN__
    return vm_browser_share(file.c_str(), text.c_str()) != 0;
#else
    (void)file;
    (void)text;
    return false;
#endif
}

void Browser::SetState(const std::string& name) {
#ifdef __EMSCRIPTEN__
    vm_browser_set_state(name.c_str());
#else
    (void)name;
#endif
}

void Browser::FirstFrameDrawn() {
#ifdef __EMSCRIPTEN__
    vm_browser_first_frame();
#endif
}

void Browser::ScriptEnded(const std::string& lastLine) {
#ifdef __EMSCRIPTEN__
    vm_browser_script_end(lastLine.c_str());
#else
    (void)lastLine;
#endif
}

}  // namespace vm
