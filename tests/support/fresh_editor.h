// A fresh editor for each test, benchmark and fuzz run: every document,
// view and setting at its start values, on whatever console is in use.
#pragma once

#include "console/console.h"
#include "shell/editor.h"
#include "shell/on_disk.h"
#include "shell/startup.h"
#include "store/alloc.h"
#include "store/chars.h"

#include <memory>

inline void reset_editor() {
    // The editor the run works on now; the one before goes first, so that
    // its document's memory is back before the next is made.
    static std::unique_ptr<Editor> fresh;
    if (fresh) drop_recoveries(*fresh); // a run's documents are left unsaved
    fresh.reset();
    fresh = std::make_unique<Editor>();
    use_editor(*fresh);
    console::con.text_utf8 = 1;
    alloc_reset();
}
