// Profile files from the window: the file dialogs, reading and writing, and the messages for what goes wrong.
#include "app/profile_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <exception>
#include <string>
#include <utility>

#include "config/profile.h"
#include "session/files.h"

namespace qm4::app {

namespace {

QString Filter() {
  return QCoreApplication::translate("qm4::app::ProfileFiles", "Profiles (*.json)");
}

ProfileFileChooser& Chooser() {
  static ProfileFileChooser chooser;
  return chooser;
}

// The standard dialog, in the user's documents folder, with ".json" added to a name typed without it.
QString AskForFile(QWidget* parent, bool save) {
  if (Chooser()) return Chooser()(save);
  QFileDialog dialog(parent,
                     save ? QCoreApplication::translate("qm4::app::ProfileFiles", "Export Profile")
                          : QCoreApplication::translate("qm4::app::ProfileFiles", "Import Profile"),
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

// Asks whether the profile's carried bytes, which differ from the mouse's, replace them. Keeping the mouse's own is
// the default answer (Return and Escape alike).
bool UseProfileCarriedBytes(QWidget* parent) {
  QMessageBox box(
      QMessageBox::Question, parent != nullptr ? parent->windowTitle() : QString(),
      QCoreApplication::translate("qm4::app::ProfileFiles",
                                  "The profile also holds bytes of the mouse it was saved from that no setting names, "
                                  "and they differ from this mouse's. Nobody knows what they mean; they may belong to "
                                  "that mouse.\n\nKeep this mouse's own bytes?"),
      QMessageBox::Ok, parent);
  box.button(QMessageBox::Ok)
      ->setText(QCoreApplication::translate("qm4::app::ProfileFiles", "Keep This Mouse's Bytes"));
  QPushButton* useProfile = box.addButton(
      QCoreApplication::translate("qm4::app::ProfileFiles", "Use the Profile's Bytes"), QMessageBox::DestructiveRole);
  useProfile->setObjectName(QStringLiteral("useCarried"));
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
  return box.clickedButton() == useProfile;
}

// Reads a profile file within the size a profile may have and applies it onto a copy of base; nullopt after telling
// the user why not.
std::optional<MouseConfig> ReadProfileFile(QWidget* parent, const QString& path, const MouseConfig& base) {
  const auto refuse = [&](const QString& why) -> std::optional<MouseConfig> {
    Tell(parent,
         QCoreApplication::translate("qm4::app::ProfileFiles", "The profile %1 was not loaded.\n\n%2").arg(path, why));
    return std::nullopt;
  };
  // A FIFO or a device would block the window in open() or read() until something writes to it.
  const QFileInfo info(path);
  if (info.exists() && !info.isFile() && !info.isDir()) {
    Tell(parent, QCoreApplication::translate("qm4::app::ProfileFiles",
                                             "The profile %1 could not be read: it is not a regular file")
                     .arg(path));
    return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Tell(parent, QCoreApplication::translate("qm4::app::ProfileFiles", "The profile %1 could not be read: %2")
                     .arg(path, file.errorString()));
    return std::nullopt;
  }
  // Refused before reading: a file of any size never costs more than one byte past the limit.
  if (file.size() > static_cast<qint64>(kProfileMaxBytes)) {
    return refuse(QString::fromStdString(ProfileTooLargeText(static_cast<std::uintmax_t>(file.size()))));
  }
  const QByteArray text = file.read(static_cast<qint64>(kProfileMaxBytes) + 1);
  if (text.size() > static_cast<qint64>(kProfileMaxBytes)) return refuse(QString::fromStdString(ProfileTooLargeText()));
  const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));

  MouseConfig config = base;
  if (const std::optional<ProfileRefusal> refusal = ImportProfile(view, config)) {
    return refuse(QString::fromStdString(refusal->Text()));
  }
  MouseConfig withCarried = base;
  if (!ImportProfile(view, withCarried, ProfileImportOptions{.withCarried = true}) && withCarried != config &&
      UseProfileCarriedBytes(parent)) {
    return withCarried;
  }
  return config;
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
  if (const std::optional<std::string> problem =
          session::WriteOutputFile(QFile::encodeName(path).toStdString(), text)) {
    const std::size_t colon = problem->find(": ");
    const std::string why = colon == std::string::npos ? *problem : problem->substr(colon + 2);
    Tell(parent, QCoreApplication::translate("qm4::app::ProfileFiles", "The profile could not be saved to %1: %2")
                     .arg(path, QString::fromStdString(why)));
  }
}

std::optional<MouseConfig> ImportProfileFile(QWidget* parent, const MouseConfig& base) {
  const QString path = AskForFile(parent, false);
  if (path.isEmpty()) return std::nullopt;
  try {
    return ReadProfileFile(parent, path, base);
  } catch (const std::exception& error) {
    Tell(parent, QCoreApplication::translate("qm4::app::ProfileFiles", "The profile %1 was not loaded.\n\n%2")
                     .arg(path, QString::fromUtf8(error.what())));
  }
  return std::nullopt;
}

}  // namespace qm4::app
