// Start-up and the two ways the program ends.
#pragma once

#include <cstdint>
#include <string>

constexpr char farewell_text[] = "Thank you for using Tessaly Ver. 1.0.";
constexpr char version_text[] = "Tessaly 1.0";

// Runs the start-up sequence for the optional file name, up to the first
// screen; does not enter the command loop, where the rest of the analysis
// is done while no key waits.
void start_editor(const char* name);
// From line 1: analyses the first window, lays out and draws the
// screen and hands it to the terminal; the analysis of the rest of the
// document waits for the command loop (or for a command that needs it).
void show_document();
// After start-up: line `line` (past the end: the last line) at the top of
// the window under the cursor, on the character at `column` as messages
// such as --check's count columns (past the end of the line: just after
// it); 0 leaves either as it is.
void open_at(int32_t line, int32_t column);
// Clears the current window, restores the terminal, writes message and a
// line end to standard output and ends the program with status 1.
[[noreturn]] void fatal_error(const char* message);
// Clears the screen, restores the terminal, writes the farewell line and
// ends the program with status 0. The document is left to the process's end.
[[noreturn]] void shutdown_editor();

// Ends the process with status. Tests replace the exit with a throw of
// ProgramExit so they can look at the state the program ended in.
[[noreturn]] void end_program(int status);
struct ProgramExit {
    int status;
    std::string output; // what was written to standard output on the way out
};

// Writes text to standard output (after the terminal was restored, or into
// the test's capture).
void write_stdout(const std::string& text);

// Makes `ed` the editor the commands work on, its view fitted to the console.
struct Editor;
void use_editor(Editor& ed);
