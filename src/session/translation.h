// The user's language for the texts the Qt-free layers show: gettext's catalog "qm4-config", found next to the program.
#pragma once

#include <string>

// Marks a text for the catalog where it is defined, without translating it there (the layers below the session hold
// texts in tables); the layer that shows the text translates it with Translate().
#define QM4_N_(text) text

namespace qm4::session {

// The catalog's name.
inline constexpr const char* kTextDomain = "qm4-config";

// Follows the user's locale for messages and characters (not for numbers, which every file and machine output keeps
// in the C form), and binds the catalog folder: <folder of the running program>/../share/locale when it holds the
// catalog, as both an installed program and one in the build tree find it, else the configured install folder.
// Call once, first thing in main(); a Qt program calls it after the application object, which sets the locale itself.
void InitTranslations();

// The text in the user's language, or the English text itself when the catalog lacks it. UTF-8 in and out.
const char* Translate(const char* english);
std::string Translate(const std::string& english);

}  // namespace qm4::session
