// The "qm4-config" message catalog as the layers below the session reach it: the mark for texts held in tables, and
// the lookup for sentences a lower layer composes for people (session/translation.h binds the catalog at start-up).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// Marks a text for the catalog where it is defined, without translating it there.
#define QM4_N_(text) text

namespace qm4 {

// The text in the user's language, or the English text itself when the catalog lacks it (or none is bound yet).
const char* TranslateText(const char* english);

// The text with each "{name}" replaced by its value, in one pass (a value is never searched again). A translated
// sentence keeps its placeholders, in whatever order its language needs; the code substitutes them, so no translation
// is ever a printf format.
std::string SubstituteText(std::string_view text,
                           std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace qm4
