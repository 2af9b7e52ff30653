// Outside text (keys and values from a profile or the command line, file names) as qm4ctl echoes it to a terminal.
#pragma once

#include <string>
#include <string_view>

namespace qm4::cli {

// text with every control character escaped, so that nothing in it reaches the terminal as a command: \n, \r, \t and
// \xNN for the other C0 controls and DEL, \xNN for each byte of a C1 control (U+0080 to U+009F) and for each byte
// that is not part of valid UTF-8. Other text, non-ASCII letters included, is left as it is.
std::string Printable(std::string_view text);

// The columns a terminal gives the text (for aligning columns whatever the language of their words).
std::size_t DisplayWidth(std::string_view text);

}  // namespace qm4::cli
