// The analysis' part of a document: its syntax, the nesting analysis' state
// and the kinds of its open brackets. The filters a view applies are the
// view's own (Filters).
#pragma once

#include "analysis/analysis_bridge.h"
#include "analysis/analysis_state.h"
#include "analysis/indent.h"
#include "analysis/kinds.h"
#include "analysis/lexer.h"
#include "analysis/syntax.h"

#include <cstdint>
#include <optional>

// The styles a document is indented by at the keys: the dialect's table
// and the text's own declarations, read from the whole text when first
// wanted and again once a fresh analysis began (a load, F5) or, for the
// commands that indent whole forms, once the text changed.
struct IndentCache {
    std::optional<IndentStyles> styles;
    uint64_t serial = 0;     // line_serial when the declarations were read
    uint32_t generation = 0; // kinds_generation then
};

struct DocAnalysis {
    int syntax = syntax_classic; // set when the document is loaded
    AnalysisState state;
    CodesPass codes;
    KindTable kinds;
    LexerOptions lexer;
    IndentCache indent;
};

// What a view shows of its document: COM hides lines without code, MAT
// lines that leave the depth unchanged, COMPRESS closes up the rows of
// hidden lines.
struct Filters {
    int hide_comments = 0; // COM; changed by toggle_com
    int hide_matched = 0;  // MAT; changed by toggle_mat
    int compress = 0;      // COMPRESS; changed by toggle_compress

    // 1 exactly while neither COM nor MAT is on: line-structure edits are
    // allowed then.
    int full_edit() const { return hide_comments || hide_matched ? 0 : 1; }
};
