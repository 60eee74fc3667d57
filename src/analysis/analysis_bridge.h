// The document's analysis and the filters the commands work on now: set by
// the shell whenever it shows another document or view (bridges for the
// callers not yet handed their objects). Declared apart from the structs so
// that the headers those include can name them too.
#pragma once

struct DocAnalysis;
struct Filters;

extern DocAnalysis* current_analysis;
extern Filters* current_filters;
inline DocAnalysis& cur_analysis() {
    return *current_analysis;
}
inline Filters& cur_filters() {
    return *current_filters;
}
