// The analysis' part of a document: its syntax, the nesting analysis' state
// and the kinds of its open brackets. The filters a view applies are the
// view's own (Filters).
#pragma once

struct DocAnalysis {};

// What a view shows of its document: COM, MAT and COMPRESS.
struct Filters {};

// The document and the filters the commands work on now: set by the shell
// whenever it shows another document or view (bridges while the analysis'
// functions are not yet handed their objects).
extern DocAnalysis* current_analysis;
extern Filters* current_filters;
inline DocAnalysis& cur_analysis() {
    return *current_analysis;
}
inline Filters& cur_filters() {
    return *current_filters;
}
