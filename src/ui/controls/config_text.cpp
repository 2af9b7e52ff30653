// Texts the Qt-free layers keep in their tables, looked up in their message catalog where the window shows them.
#include "ui/controls/config_text.h"

#include <string>

#include "session/translation.h"

namespace qm4::ui {

QString ConfigText(std::string_view english) {
  if (english.empty()) return QString();
  return QString::fromUtf8(session::Translate(std::string(english)));
}

QString ConfigText(std::u16string_view english) {
  const QString text = QString::fromUtf16(english.data(), static_cast<qsizetype>(english.size()));
  return ConfigText(text.toStdString());
}

std::optional<QString> SlotCaption(const ButtonFunction& function) {
  const std::optional<std::u16string> text = session::ShownSlotText(function);
  if (!text) return std::nullopt;
  return QString::fromStdU16String(*text);
}

}  // namespace qm4::ui
