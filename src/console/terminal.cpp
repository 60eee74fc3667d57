#include "console/terminal.h"
namespace console::term {
bool start() { return false; }
void stop() {}
bool active() { return false; }
void flush() {}
int read_key() { return 0; }
void bell() {}
}
