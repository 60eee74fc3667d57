#include "shell/startup.h"
#include <cstdlib>
const char* const farewell_text = "Thank you for using Tessaly Ver. 1.0.";
const char* const version_text = "Tessaly 1.0";
int exit_throws = 0;
std::string stdout_capture;
void start_editor(const char*) {}
void fatal_error(const char*) { std::exit(1); }
void shutdown_editor() { std::exit(0); }
void end_program(int status) { std::exit(status); }
void write_stdout(const std::string&) {}
void reset_editor() {}
