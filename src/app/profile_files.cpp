// Profile files from the window: the file dialogs, reading and writing, and the messages for what goes wrong.
#include "app/profile_files.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>
#include <string>
#include <utility>

#include "config/profile.h"

namespace qm4::app {

namespace {

QString Filter() {
  return QStringLiteral("Profiles (*.json)");
}

ProfileFileChooser& Chooser() {
  static ProfileFileChooser chooser;
  return chooser;
}

// The standard dialog, in the user's documents folder, with ".json" added to a name typed without it.
QString AskForFile(QWidget* parent, bool save) {
  if (Chooser()) return Chooser()(save);
  QFileDialog dialog(parent, save ? QStringLiteral("Export Profile") : QStringLiteral("Import Profile"),
                     QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), Filter());
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("json"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void Tell(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, parent != nullptr ? parent->windowTitle() : QString(), text, QMessageBox::Ok,
                  parent);
  box.exec();
}

}  // namespace

void SetProfileFileChooser(ProfileFileChooser chooser) {
  Chooser() = std::move(chooser);
}

void ExportProfileFile(QWidget* parent, const MouseConfig& config) {
  const QString path = AskForFile(parent, true);
  if (path.isEmpty()) return;
  const std::string text = ExportProfile(config);
  // Written whole or not at all: an existing profile is never left half overwritten.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.commit()) {
    Tell(parent, QStringLiteral("The profile could not be saved to %1: %2").arg(path, file.errorString()));
  }
}

std::optional<MouseConfig> ImportProfileFile(QWidget* parent, const MouseConfig& base) {
  const QString path = AskForFile(parent, false);
  if (path.isEmpty()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Tell(parent, QStringLiteral("The profile %1 could not be read: %2").arg(path, file.errorString()));
    return std::nullopt;
  }
  const QByteArray text = file.readAll();
  MouseConfig config = base;
  if (const std::optional<ProfileRefusal> refusal =
          ImportProfile(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), config)) {
    Tell(parent,
         QStringLiteral("The profile %1 was not loaded.\n\n%2").arg(path, QString::fromStdString(refusal->Text())));
    return std::nullopt;
  }
  return config;
}

}  // namespace qm4::app
