// The window's "Profiles…" dialog: the profile library (save what the pages show, load, rename, delete) and the
// focus rules ("while APP has focus, use PROFILE; otherwise DEFAULT").
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/mouse_config.h"
#include "session/focus_rules.h"
#include "session/library_watch.h"
#include "session/profile_library.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSocketNotifier;
class QTableWidget;
class QVBoxLayout;

namespace qm4::app {

class AppChoices;

// The Profiles dialog. A profile is loaded as Import loads a file: onto the settings the window holds, handed to
// the window as pending edits; nothing reaches the mouse before "APPLY". Rules are saved to the rules file whenever
// the table holds a valid set; a broken rules file is shown and never written over.
class ProfilesDialog : public QDialog {
  Q_OBJECT

 public:
  // What the dialog needs from the window.
  struct Host {
    std::function<MouseConfig()> shown;            // what the pages show, pending edits included
    std::function<MouseConfig()> base;             // what a loaded profile is applied onto
    std::function<void(const MouseConfig&)> load;  // takes a loaded profile as pending edits
    std::function<bool()> canLoad;                 // false while the window cannot take edits
  };

  ProfilesDialog(Host host, session::ProfileLibrary library, std::string rulesPath, QWidget* parent = nullptr);

  // Adds a panel below the rules (the agent's "Automatic switching" group), above the Close button.
  void AddBottomPanel(QWidget* panel);

  // The rules as the table holds them.
  session::FocusRules TableRules() const;

  // The applications the picker and the Application cells offer.
  AppChoices& choices() { return *choices_; }

 private:
  void Refresh(const QString& select = {});
  void UpdateButtons();
  QString SelectedName() const;
  bool SelectedValid() const;

  void OnSaveAs();
  void OnLoad();
  void OnRename();
  void OnDelete();

  void LoadRules();
  void AddRuleRow(const session::FocusRule& rule);
  // "Add Rule": a saved profile first (offered on the spot when there is none), then the application from the picker.
  void OnAddRule();
  // The profile a new rule starts with: the selected one when it is valid, else the first valid one; "" for none.
  QString ProfileForNewRule() const;
  // The application cells follow the choices' names and icons.
  void RenameAppCells();
  void FillProfileCombo(QComboBox* combo, const QString& current, bool withNone) const;
  void OnRulesEdited();
  void ShowRulesState(const QString& text);
  // Another program changed the files: the list follows, and the table shows the rules file's rules with an edit in
  // progress kept on top (once the cell being typed in is closed).
  void OnLibraryFilesChanged();
  void FollowRulesFile();
  // Asks a yes/no question; true for yes.
  bool Ask(const QString& text);
  void Tell(const QString& text);

  Host host_;
  session::ProfileLibrary library_;
  std::string rulesPath_;
  std::vector<session::LibraryEntry> entries_;
  bool rulesWritable_ = false;
  bool filling_ = false;
  session::FocusRules savedRules_;  // what the table last read from or saved to the rules file
  bool rulesFilePending_ = false;   // the rules file changed while a cell was being edited
  std::unique_ptr<session::LibraryWatch> watch_;
  QSocketNotifier* watchNotifier_ = nullptr;

  QListWidget* list_ = nullptr;
  QLabel* reason_ = nullptr;
  QPushButton* saveAs_ = nullptr;
  QPushButton* load_ = nullptr;
  QPushButton* rename_ = nullptr;
  QPushButton* delete_ = nullptr;
  QTableWidget* rules_ = nullptr;
  QPushButton* addRule_ = nullptr;
  QPushButton* removeRule_ = nullptr;
  QComboBox* default_ = nullptr;
  QLabel* rulesState_ = nullptr;
  QVBoxLayout* bottom_ = nullptr;
  AppChoices* choices_ = nullptr;
};

}  // namespace qm4::app
