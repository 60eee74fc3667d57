#include "shell/message.h"
int show_message(const std::string&) { return 0; }
int ask_question(const std::string&) { return 0; }
int prompt_line(const std::string&, std::string& reply) { reply.clear(); return 0; }
int read_input(std::string& reply, int) { reply.clear(); return 0; }
int report_no_memory() { return 0; }
std::string fit_message(const std::string& text) { return text; }
