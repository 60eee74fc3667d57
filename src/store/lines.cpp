#include "store/lines.h"
Line* line_head = nullptr;
Line* line_tail = nullptr;
int32_t line_count = 0;
Line* first_line = nullptr;
std::string file_name;
int crlf_file = 0;
int load_error = 0;
Line* init_list(Line* head, Line*) { return head; }
Line* new_line_rec() { return nullptr; }
int link_after(Line*, Line*) { return -1; }
int unlink_line(Line*) { return 0; }
int free_line(Line*) { return -1; }
int free_lines(Line*) { return -1; }
Line* nth_line(int32_t) { return nullptr; }
Line* make_line(const char*, int32_t) { return nullptr; }
int32_t load_file(const std::string&, Line*) { return 0; }
int write_file(const std::string&, Line*) { return -1; }
void strip_eol(char*) {}
int file_exists(const std::string&) { return 0; }
int make_backup(const std::string&) { return 0; }
std::string backup_name(const std::string& name) { return name; }
void store_reset() {}
