#include "analysis/lexer.h"
const char* const lexer_delimiters[7] = {"", "\"", "(", ")", "\"", ";", ""};
int comment_spans = 0;
int32_t analyse_lines(Line*, int32_t, int32_t) { return 0; }
int lex_line(const char*, int32_t, unsigned char*, LexState&) { return 1; }
void analysis_reset() {}
