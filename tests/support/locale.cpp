// The tests measure characters as a UTF-8 terminal does: the C library gives
// widths of characters outside ASCII only under a UTF-8 character type.
#include <clocale>

namespace {

[[maybe_unused]] const bool utf8_ctype = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;

} // namespace
