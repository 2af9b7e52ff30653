// The Profiles dialog: a list of the library beside its buttons, the rules table with its default, and room below
// for the agent's panel.
#include "app/profiles_dialog.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/app_picker.h"
#include "session/rule_texts.h"
#include "session/rules_merge.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/dialog_units.h"

namespace qm4::app {

namespace {

// Column indexes of the rules table. The application column holds a table item whose UserRole data
// is the application's id (read back by TableRules); the profile column holds a QComboBox set as
// the cell widget, whose item data is the profile name.
constexpr int kAppColumn = 0;
constexpr int kProfileColumn = 1;

// Converts with QString::fromStdString, which reads the bytes as UTF-8; S below is its inverse
// through toStdString.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

std::string S(const QString& text) {
  return text.toStdString();
}

// A control with its objectName and the name a screen reader speaks.
template <typename Widget>
Widget* Named(Widget* widget, const char* name, const QString& spoken, const QString& description = {}) {
  widget->setObjectName(QString::fromLatin1(name));
  ui::SetAccessibleText(widget, spoken, description);
  return widget;
}

// True while a cell of the table is being typed in: its editor is a line edit placed on the table's viewport (the
// profile cells are combo boxes, which hold none).
bool CellBeingEdited(const QTableWidget* table) {
  // Only direct children of the viewport are searched. The profile combo boxes are viewport
  // children too, so a line edit inside one would sit a level deeper and never be counted.
  const auto editors = table->viewport()->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
  return std::any_of(editors.begin(), editors.end(), [](const QLineEdit* editor) { return editor->isVisible(); });
}

}  // namespace

// The order at the end matters. The watch starts before any file is read. Refresh fills entries_
// before LoadRules, because FillProfileCombo builds every rule's choices from entries_.
// RenameAppCells is connected before choices_->Load() so that a change the load reports is not
// missed.
ProfilesDialog::ProfilesDialog(Host host, session::ProfileLibrary library, std::string rulesPath, QWidget* parent)
    : QDialog(parent), host_(std::move(host)), library_(std::move(library)), rulesPath_(std::move(rulesPath)) {
  setObjectName(QStringLiteral("profilesDialog"));
  setWindowTitle(QCoreApplication::translate("qm4::app::ProfilesDialog", "Profiles"));
  setFont(ui::DialogFont());
  auto* layout = new QVBoxLayout(this);

  // The library: the list, the reason a selected profile is broken, and the buttons beside it.
  auto* libraryGroup = new QGroupBox(QCoreApplication::translate("qm4::app::ProfilesDialog", "Saved profiles"), this);
  libraryGroup->setObjectName(QStringLiteral("libraryGroup"));
  auto* libraryRow = new QHBoxLayout(libraryGroup);
  auto* listColumn = new QVBoxLayout;
  list_ = Named(new QListWidget(libraryGroup), "profileList",
                QCoreApplication::translate("qm4::app::ProfilesDialog", "Saved profiles"),
                QCoreApplication::translate("qm4::app::ProfilesDialog", "Profiles marked broken cannot be loaded"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  listColumn->addWidget(list_);
  reason_ = Named(new QLabel(libraryGroup), "profileReason",
                  QCoreApplication::translate("qm4::app::ProfilesDialog", "Why the profile is broken"));
  reason_->setWordWrap(true);
  listColumn->addWidget(reason_);
  libraryRow->addLayout(listColumn, 1);
  auto* buttonColumn = new QVBoxLayout;
  // Each library button is spoken under its text with the ellipsis character removed, so "Save
  // current as…" is read as "Save current as".
  const auto button = [&](const QString& text, const char* name, void (ProfilesDialog::*slot)()) {
    auto* created = Named(new QPushButton(text, libraryGroup), name, QString(text).remove(QChar(0x2026)));
    created->setAutoDefault(false);
    connect(created, &QPushButton::clicked, this, slot);
    buttonColumn->addWidget(created);
    return created;
  };
  saveAs_ = button(QCoreApplication::translate("qm4::app::ProfilesDialog", "Save current as…"), "saveAs",
                   &ProfilesDialog::OnSaveAs);
  load_ = button(QCoreApplication::translate("qm4::app::ProfilesDialog", "Load"), "load", &ProfilesDialog::OnLoad);
  rename_ =
      button(QCoreApplication::translate("qm4::app::ProfilesDialog", "Rename…"), "rename", &ProfilesDialog::OnRename);
  delete_ =
      button(QCoreApplication::translate("qm4::app::ProfilesDialog", "Delete"), "delete", &ProfilesDialog::OnDelete);
  buttonColumn->addStretch(1);
  libraryRow->addLayout(buttonColumn);
  layout->addWidget(libraryGroup, 2);

  // The rules: application and profile per row, the default below.
  auto* rulesGroup =
      new QGroupBox(QCoreApplication::translate("qm4::app::ProfilesDialog", "Profile by application"), this);
  rulesGroup->setObjectName(QStringLiteral("rulesGroup"));
  auto* rulesLayout = new QVBoxLayout(rulesGroup);
  rules_ = Named(new QTableWidget(0, 2, rulesGroup), "rulesTable",
                 QCoreApplication::translate("qm4::app::ProfilesDialog", "Rules"),
                 QCoreApplication::translate("qm4::app::ProfilesDialog",
                                             "While the application has focus, the mouse holds the profile"));
  rules_->setHorizontalHeaderLabels({QCoreApplication::translate("qm4::app::ProfilesDialog", "Application"),
                                     QCoreApplication::translate("qm4::app::ProfilesDialog", "Profile")});
  rules_->horizontalHeader()->setSectionResizeMode(kAppColumn, QHeaderView::Stretch);
  rules_->horizontalHeader()->setSectionResizeMode(kProfileColumn, QHeaderView::Stretch);
  rules_->verticalHeader()->hide();
  choices_ = new AppChoices(this);
  rules_->setItemDelegateForColumn(kAppColumn, new AppCellDelegate(*choices_, rules_));
  rules_->setIconSize(QSize(16, 16));
  rules_->setSelectionBehavior(QAbstractItemView::SelectRows);
  rules_->setSelectionMode(QAbstractItemView::SingleSelection);
  rulesLayout->addWidget(rules_);
  auto* rulesButtons = new QHBoxLayout;
  addRule_ = Named(new QPushButton(QCoreApplication::translate("qm4::app::ProfilesDialog", "Add Rule"), rulesGroup),
                   "addRule", QCoreApplication::translate("qm4::app::ProfilesDialog", "Add Rule"));
  removeRule_ =
      Named(new QPushButton(QCoreApplication::translate("qm4::app::ProfilesDialog", "Remove Rule"), rulesGroup),
            "removeRule", QCoreApplication::translate("qm4::app::ProfilesDialog", "Remove Rule"));
  for (QPushButton* created : {addRule_, removeRule_}) {
    created->setAutoDefault(false);
    rulesButtons->addWidget(created);
  }
  rulesButtons->addStretch(1);
  auto* defaultCaption = new QLabel(QCoreApplication::translate("qm4::app::ProfilesDialog", "Otherwise:"), rulesGroup);
  rulesButtons->addWidget(defaultCaption);
  default_ = Named(new QComboBox(rulesGroup), "defaultProfile",
                   QCoreApplication::translate("qm4::app::ProfilesDialog", "Otherwise"),
                   QCoreApplication::translate("qm4::app::ProfilesDialog", "The profile while no rule applies"));
  default_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  defaultCaption->setBuddy(default_);
  rulesButtons->addWidget(default_);
  rulesLayout->addLayout(rulesButtons);
  rulesState_ = Named(new QLabel(rulesGroup), "rulesState",
                      QCoreApplication::translate("qm4::app::ProfilesDialog", "Rules saved or why not"));
  rulesState_->setWordWrap(true);
  rulesLayout->addWidget(rulesState_);
  layout->addWidget(rulesGroup, 3);

  // Room for the agent's panel.
  bottom_ = new QVBoxLayout;
  layout->addLayout(bottom_);

  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
  close->setObjectName(QStringLiteral("closeButtons"));
  Named(close->button(QDialogButtonBox::Close), "close",
        QCoreApplication::translate("qm4::app::ProfilesDialog", "Close"));
  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(close);

  // UpdateButtons reads entries_ at the list's current row, so it must run on every change of
  // selection.
  connect(list_, &QListWidget::currentRowChanged, this, &ProfilesDialog::UpdateButtons);
  // A double click loads only under the same conditions as the Load button: a valid profile, and a
  // host that allows loading.
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
    if (load_->isEnabled()) OnLoad();
  });
  connect(addRule_, &QPushButton::clicked, this, &ProfilesDialog::OnAddRule);
  // Removing a row emits no cellChanged, so OnRulesEdited is called here to save the shortened
  // table.
  connect(removeRule_, &QPushButton::clicked, this, [this] {
    if (rules_->currentRow() < 0) return;
    rules_->removeRow(rules_->currentRow());
    OnRulesEdited();
  });
  // AddRuleRow's own setItem calls fire this too; the filling_ flag keeps those calls from saving.
  connect(rules_, &QTableWidget::cellChanged, this, &ProfilesDialog::OnRulesEdited);
  connect(rules_, &QTableWidget::currentCellChanged, this, &ProfilesDialog::UpdateButtons);
  connect(default_, &QComboBox::currentIndexChanged, this, &ProfilesDialog::OnRulesEdited);

  const ui::DialogUnits du(font());
  resize(du.MapSize(300, 380));
  // Watched before the files are read, so that no edit falls between the two.
  watch_ = std::make_unique<session::LibraryWatch>(rulesPath_, library_.Dir());
  // When the watch cannot start, no notifier exists. Changes made by other programs are then never
  // followed, and only this dialog's own edits reach the files.
  if (watch_->ok()) {
    watchNotifier_ = new QSocketNotifier(watch_->fd(), QSocketNotifier::Read, this);
    connect(watchNotifier_, &QSocketNotifier::activated, this, &ProfilesDialog::OnLibraryFilesChanged);
  }
  // A change that came while a cell was being typed in is taken up once the cell is closed, whichever delegate edits
  // it (the application column has its own).
  for (QAbstractItemDelegate* delegate : {rules_->itemDelegate(), rules_->itemDelegateForColumn(kAppColumn)}) {
    // The follow-up is posted with a zero delay, so it runs from the event loop after the delegate
    // has closed its editor, not inside the delegate's signal.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this] {
      if (rulesFilePending_) QTimer::singleShot(0, this, &ProfilesDialog::FollowRulesFile);
    });
  }
  Refresh();
  LoadRules();
  connect(choices_, &AppChoices::changed, this, &ProfilesDialog::RenameAppCells);
  choices_->Load();
}

// Take reports which kinds of file changed. A change in the profiles folder rebuilds the list, and
// a change of the rules file goes through the merge in FollowRulesFile.
void ProfilesDialog::OnLibraryFilesChanged() {
  const session::LibraryChanges changes = watch_->Take();
  if (changes.profiles) Refresh();
  if (changes.rules) FollowRulesFile();
}

void ProfilesDialog::FollowRulesFile() {
  // waited is true when a change held back during cell editing is now being taken up; the flag is
  // cleared either way.
  const bool waited = std::exchange(rulesFilePending_, false);
  session::FocusRules stored;
  const std::optional<std::string> problem = session::LoadFocusRules(rulesPath_, stored);
  // A file that reads and equals savedRules_ is this dialog's own save or no real change.
  // OnRulesEdited returns early while a change is pending, so an edit made in the meantime gets
  // saved here.
  if (!problem && rulesWritable_ && stored == savedRules_) {
    // This dialog's own save, or nothing that matters; an edit held back meanwhile is saved now.
    if (waited) OnRulesEdited();
    return;
  }
  // Rebuilding the table would destroy the editor under the user's typing. The change waits for
  // closeEditor instead.
  if (CellBeingEdited(rules_)) {
    rulesFilePending_ = true;
    return;
  }
  // A file that cannot be read, or one that was unreadable before, is not merged: LoadRules shows
  // it as it is and sets rulesWritable_ again.
  if (problem || !rulesWritable_) {
    // It broke, or it was broken and now reads: shown as it is.
    LoadRules();
    return;
  }
  // A three-way merge: savedRules_ is the common base, the table holds this dialog's edits, and
  // stored holds the other program's. savedRules_ then becomes stored, because that is what the
  // file now holds.
  const session::FocusRules merged = session::MergeRuleEdits(savedRules_, TableRules(), stored);
  savedRules_ = stored;
  // The table and the default combo are rebuilt with filling_ set, so no partial table is saved
  // row by row.
  filling_ = true;
  rules_->setRowCount(0);
  for (const session::FocusRule& rule : merged.rules)
    AddRuleRow(rule);
  FillProfileCombo(default_, Q(merged.defaultProfile), true);
  filling_ = false;
  // If the merge adds nothing to the file, there is nothing to save. UpdateButtons is called here
  // because the other branch gets it through OnRulesEdited.
  if (merged == stored) {
    ShowRulesState(QCoreApplication::translate(
        "qm4::app::ProfilesDialog", "The rules were changed in another program; they are shown as they are now."));
    UpdateButtons();
  } else {
    // The edit in progress stays, on top of the other program's change; it is saved as soon as it is valid.
    OnRulesEdited();
  }
}

void ProfilesDialog::AddBottomPanel(QWidget* panel) {
  bottom_->addWidget(panel);
}

void ProfilesDialog::Refresh(const QString& select) {
  // The list item's UserRole data holds the bare name, without the "(broken)" suffix, so the
  // selection survives a profile turning broken or valid.
  const QString keep = select.isEmpty() ? SelectedName() : select;
  // entries_ is replaced before the list is rebuilt. Selection changes during the rebuild fire
  // UpdateButtons, which indexes entries_ by list row, so both must already share the new order.
  entries_ = library_.List();
  list_->clear();
  for (const session::LibraryEntry& entry : entries_) {
    auto* item = new QListWidgetItem(list_);
    item->setData(Qt::UserRole, Q(entry.name));
    if (entry.valid) {
      item->setText(Q(entry.name));
    } else {
      item->setText(QCoreApplication::translate("qm4::app::ProfilesDialog", "%1 (broken)").arg(Q(entry.name)));
      item->setToolTip(Q(entry.reason));
      item->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
    }
    if (item->data(Qt::UserRole).toString() == keep) list_->setCurrentItem(item);
  }
  // When the kept name is gone, for example after a delete, the selection falls back to the first
  // profile.
  if (list_->currentRow() < 0 && list_->count() > 0) list_->setCurrentRow(0);

  // The profile choices of the rules follow the library.
  filling_ = true;
  for (int row = 0; row < rules_->rowCount(); ++row) {
    auto* combo = qobject_cast<QComboBox*>(rules_->cellWidget(row, kProfileColumn));
    if (combo != nullptr) FillProfileCombo(combo, combo->currentData().toString(), false);
  }
  FillProfileCombo(default_, default_->currentData().toString(), true);
  filling_ = false;
  UpdateButtons();
}

QString ProfilesDialog::SelectedName() const {
  const QListWidgetItem* item = list_->currentItem();
  return item == nullptr ? QString() : item->data(Qt::UserRole).toString();
}

bool ProfilesDialog::SelectedValid() const {
  const int row = list_->currentRow();
  return row >= 0 && static_cast<std::size_t>(row) < entries_.size() && entries_[static_cast<std::size_t>(row)].valid;
}

// A host without a canLoad function counts as always able to load.
void ProfilesDialog::UpdateButtons() {
  const bool selected = list_->currentItem() != nullptr;
  load_->setEnabled(selected && SelectedValid() && (!host_.canLoad || host_.canLoad()));
  rename_->setEnabled(selected);
  delete_->setEnabled(selected);
  const int row = list_->currentRow();
  // A selected profile that is not valid shows its reason below the list; an empty library shows a
  // hint instead.
  if (selected && !SelectedValid()) {
    reason_->setText(QCoreApplication::translate("qm4::app::ProfilesDialog", "Broken, so it cannot be loaded: %1")
                         .arg(Q(entries_[static_cast<std::size_t>(row)].reason)));
  } else {
    reason_->setText(list_->count() == 0
                         ? QCoreApplication::translate("qm4::app::ProfilesDialog", "No saved profiles yet.")
                         : QString());
  }
  // Both rule buttons stay off while the rules file is broken, and Remove Rule also needs a
  // current row.
  addRule_->setEnabled(rulesWritable_);
  removeRule_->setEnabled(rulesWritable_ && rules_->currentRow() >= 0);
}

// No is the default, so Return alone never confirms a replace or a delete.
bool ProfilesDialog::Ask(const QString& text) {
  QMessageBox box(QMessageBox::Question, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void ProfilesDialog::Tell(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
  box.exec();
}

void ProfilesDialog::OnSaveAs() {
  QInputDialog ask(this);
  ask.setObjectName(QStringLiteral("profileName"));
  ask.setWindowTitle(QCoreApplication::translate("qm4::app::ProfilesDialog", "Save Profile"));
  ask.setLabelText(QCoreApplication::translate("qm4::app::ProfilesDialog", "Save what the pages show as the profile:"));
  // The selected profile's name is offered, so overwriting it with the pages' current state takes
  // only a confirmation.
  ask.setTextValue(SelectedName());
  if (ask.exec() != QDialog::Accepted) return;
  const std::string name = S(ask.textValue().trimmed());
  if (auto problem = session::ValidateProfileName(name)) {
    Tell(QCoreApplication::translate("qm4::app::ProfilesDialog", "The profile was not saved: %1.").arg(Q(*problem)));
    return;
  }
  if (library_.Exists(name) &&
      !Ask(QCoreApplication::translate("qm4::app::ProfilesDialog", "Replace the profile %1?").arg(Q(name))))
    return;
  // Refresh runs whether or not the save worked; after a failure the typed name may be absent, and
  // the selection then falls back.
  if (auto problem = library_.Save(name, host_.shown())) {
    Tell(QCoreApplication::translate("qm4::app::ProfilesDialog", "The profile %1 was not saved: %2")
             .arg(Q(name), Q(*problem)));
  }
  Refresh(Q(name));
}

void ProfilesDialog::OnLoad() {
  // Checked again because the conditions may have changed since the button was enabled.
  if (!SelectedValid() || (host_.canLoad && !host_.canLoad())) return;
  const QString name = SelectedName();
  // The profile is applied onto a copy of the host's base configuration. The host receives the
  // result only if loading succeeds, and the dialog then closes.
  MouseConfig config = host_.base();
  if (auto problem = library_.Load(S(name), config)) {
    // It broke since the list was read.
    Tell(QCoreApplication::translate("qm4::app::ProfilesDialog", "The profile %1 was not loaded.\n\n%2")
             .arg(name, Q(*problem)));
    Refresh();
    return;
  }
  host_.load(config);
  accept();
}

void ProfilesDialog::OnRename() {
  const QString from = SelectedName();
  if (from.isEmpty()) return;
  QInputDialog ask(this);
  ask.setObjectName(QStringLiteral("profileName"));
  ask.setWindowTitle(QCoreApplication::translate("qm4::app::ProfilesDialog", "Rename Profile"));
  ask.setLabelText(QCoreApplication::translate("qm4::app::ProfilesDialog", "New name of the profile %1:").arg(from));
  ask.setTextValue(from);
  if (ask.exec() != QDialog::Accepted) return;
  const std::string to = S(ask.textValue().trimmed());
  if (auto problem = library_.Rename(S(from), to)) {
    Tell(QCoreApplication::translate("qm4::app::ProfilesDialog", "The profile %1 was not renamed: %2")
             .arg(from, Q(*problem)));
    return;
  }
  // The rules that named it follow: the file's, then the table's (which saves again when it is valid).
  if (rulesWritable_) {
    session::FocusRules stored;
    if (!session::LoadFocusRules(rulesPath_, stored) && session::RenameProfileInRules(stored, S(from), to) > 0) {
      if (auto problem = session::SaveFocusRules(rulesPath_, stored)) {
        Tell(QCoreApplication::translate("qm4::app::ProfilesDialog", "The rules that name %1 could not be changed: %2")
                 .arg(from, Q(*problem)));
      }
    }
    filling_ = true;
    // The table's combos are pointed at the new name before Refresh. entries_ still lists the old
    // name at this point, so they briefly show it as missing. Refresh then refills them from the
    // new list, where it is valid.
    for (int row = 0; row < rules_->rowCount(); ++row) {
      auto* combo = qobject_cast<QComboBox*>(rules_->cellWidget(row, kProfileColumn));
      if (combo != nullptr && combo->currentData().toString() == from) FillProfileCombo(combo, Q(to), false);
    }
    if (default_->currentData().toString() == from) FillProfileCombo(default_, Q(to), true);
    filling_ = false;
  }
  Refresh(Q(to));
  // The table, now naming the new profile, is saved if it passes the rules check.
  if (rulesWritable_) OnRulesEdited();
}

void ProfilesDialog::OnDelete() {
  const QString name = SelectedName();
  if (name.isEmpty() ||
      !Ask(QCoreApplication::translate("qm4::app::ProfilesDialog", "Delete the profile %1?").arg(name)))
    return;
  // The list is refreshed even after a failed delete, so it shows what the folder actually holds.
  if (auto problem = library_.Remove(S(name))) {
    Tell(QCoreApplication::translate("qm4::app::ProfilesDialog", "The profile %1 was not deleted: %2")
             .arg(name, Q(*problem)));
  }
  Refresh();
}

void ProfilesDialog::FillProfileCombo(QComboBox* combo, const QString& current, bool withNone) const {
  // Signals are blocked, so clearing and refilling the combo never reaches OnRulesEdited.
  const QSignalBlocker quiet(combo);
  combo->clear();
  if (withNone)
    combo->addItem(QCoreApplication::translate("qm4::app::ProfilesDialog", "(keep the mouse's settings)"), QString());
  // found starts true only when an empty choice has the "keep" item to land on. Broken profiles
  // are never offered as new choices.
  bool found = current.isEmpty() && withNone;
  for (const session::LibraryEntry& entry : entries_) {
    if (!entry.valid) continue;
    combo->addItem(Q(entry.name), Q(entry.name));
    found = found || Q(entry.name) == current;
  }
  // A rule may name a profile that is missing or broken: it stays as it is, and says so.
  if (!found && !current.isEmpty()) {
    const bool listed = std::any_of(entries_.begin(), entries_.end(),
                                    [&](const session::LibraryEntry& entry) { return Q(entry.name) == current; });
    combo->addItem(QCoreApplication::translate("qm4::app::ProfilesDialog", "%1 (%2)")
                       .arg(current, listed ? QCoreApplication::translate("qm4::app::ProfilesDialog", "broken")
                                            : QCoreApplication::translate("qm4::app::ProfilesDialog", "missing")),
                   current);
  }
  // When the choice is not found, findData gives -1 and the first item is chosen. For example, a
  // rule combo asked for an empty profile has no "keep" item and no empty data, so it lands on the
  // first valid profile.
  combo->setCurrentIndex(std::max(0, combo->findData(current)));
}

void ProfilesDialog::AddRuleRow(const session::FocusRule& rule) {
  // The previous flag is restored rather than cleared, so a call made during a larger fill leaves
  // that fill's guard in place.
  const bool wasFilling = std::exchange(filling_, true);
  const int row = rules_->rowCount();
  rules_->insertRow(row);
  // The item must exist before SetAppCell writes the application through the model.
  rules_->setItem(row, kAppColumn, new QTableWidgetItem);
  SetAppCell(rules_->model(), rules_->model()->index(row, kAppColumn), Q(rule.app), *choices_);
  auto* combo = new QComboBox(rules_);
  combo->setObjectName(QStringLiteral("ruleProfile%1").arg(row + 1));
  ui::SetAccessibleText(combo,
                        QCoreApplication::translate("qm4::app::ProfilesDialog", "Profile of rule %1").arg(row + 1));
  FillProfileCombo(combo, Q(rule.profile), false);
  // Connected only after the fill, so that filling the combo cannot count as an edit.
  connect(combo, &QComboBox::currentIndexChanged, this, &ProfilesDialog::OnRulesEdited);
  rules_->setCellWidget(row, kProfileColumn, combo);
  filling_ = wasFilling;
}

void ProfilesDialog::LoadRules() {
  session::FocusRules stored;
  const std::optional<std::string> problem = session::LoadFocusRules(rulesPath_, stored);
  // The table is writable only when the file loaded. A broken file leaves the table empty and
  // disabled, and its text explains why.
  rulesWritable_ = !problem;
  filling_ = true;
  rules_->setRowCount(0);
  if (problem) {
    // Never guessed at, never written over: the user fixes or removes the file.
    ShowRulesState(
        QCoreApplication::translate("qm4::app::ProfilesDialog", "The rules file is broken and is left as it is: %1")
            .arg(Q(session::RulesFileProblemText(*problem))));
  } else {
    for (const session::FocusRule& rule : stored.rules)
      AddRuleRow(rule);
    ShowRulesState({});
  }
  savedRules_ = stored;
  FillProfileCombo(default_, Q(stored.defaultProfile), true);
  rules_->setEnabled(rulesWritable_);
  default_->setEnabled(rulesWritable_);
  filling_ = false;
  UpdateButtons();
}

// Each cell is rewritten from the id stored in its UserRole data, so its text follows the latest
// application names from choices_. filling_ keeps the resulting cellChanged signals from saving.
void ProfilesDialog::RenameAppCells() {
  const bool wasFilling = std::exchange(filling_, true);
  for (int row = 0; row < rules_->rowCount(); ++row) {
    const QModelIndex cell = rules_->model()->index(row, kAppColumn);
    SetAppCell(rules_->model(), cell, cell.data(Qt::UserRole).toString(), *choices_);
  }
  filling_ = wasFilling;
}

// A new rule gets the selected profile if it is valid, otherwise the first valid one in the
// library, otherwise nothing.
QString ProfilesDialog::ProfileForNewRule() const {
  if (SelectedValid()) return SelectedName();
  for (const session::LibraryEntry& entry : entries_) {
    if (entry.valid) return Q(entry.name);
  }
  return {};
}

void ProfilesDialog::OnAddRule() {
  if (!rulesWritable_) return;
  if (ProfileForNewRule().isEmpty()) {
    QMessageBox box(
        QMessageBox::Information, windowTitle(),
        QCoreApplication::translate("qm4::app::ProfilesDialog",
                                    "A rule puts a saved profile on the mouse, and no profile is saved yet. Save what "
                                    "the pages show as a profile first."),
        QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("needProfile"));
    QPushButton* save = box.addButton(QCoreApplication::translate("qm4::app::ProfilesDialog", "Save current as…"),
                                      QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("saveFirst"));
    box.setDefaultButton(save);
    box.exec();
    // Saving is offered first. The check is repeated afterwards, because the name dialog can be
    // cancelled or the save can fail.
    if (box.clickedButton() != save) return;
    OnSaveAs();
    if (ProfileForNewRule().isEmpty()) return;
  }
  AppPickerDialog picker(*choices_, this);
  if (picker.exec() != QDialog::Accepted || picker.chosen().isEmpty()) return;
  const QString app = picker.chosen();
  // An application with a rule already: that rule is the one to change.
  for (int row = 0; row < rules_->rowCount(); ++row) {
    if (rules_->model()->index(row, kAppColumn).data(Qt::UserRole).toString().compare(app, Qt::CaseInsensitive) == 0) {
      rules_->setCurrentCell(row, kProfileColumn);
      ShowRulesState(
          QCoreApplication::translate("qm4::app::ProfilesDialog", "%1 has a rule already: choose its profile here.")
              .arg(choices_->NameOf(app)));
      return;
    }
  }
  AddRuleRow({S(app), S(ProfileForNewRule())});
  rules_->setCurrentCell(rules_->rowCount() - 1, kProfileColumn);
  OnRulesEdited();
}

session::FocusRules ProfilesDialog::TableRules() const {
  session::FocusRules rules;
  for (int row = 0; row < rules_->rowCount(); ++row) {
    const QModelIndex app = rules_->model()->index(row, kAppColumn);
    const auto* combo = qobject_cast<QComboBox*>(rules_->cellWidget(row, kProfileColumn));
    // Application ids are trimmed. The profile comes from the combo's item data, so a missing or
    // broken name is returned as stored, and the default's "keep" item gives an empty string.
    rules.rules.push_back({S(app.data(Qt::UserRole).toString().trimmed()),
                           combo != nullptr ? S(combo->currentData().toString()) : std::string()});
  }
  rules.defaultProfile = S(default_->currentData().toString());
  return rules;
}

void ProfilesDialog::OnRulesEdited() {
  // The buttons follow every edit, even one that is not saved.
  UpdateButtons();
  // A change of the file that waits for the cell being edited is merged with this edit first.
  if (filling_ || !rulesWritable_ || rulesFilePending_) return;
  const session::FocusRules rules = TableRules();
  // The current row is passed along with the rules. A table that fails the check stays unsaved,
  // with the problem shown, until a later edit makes it valid.
  if (auto problem = session::RulesProblemText(rules, rules_->currentRow())) {
    ShowRulesState(QCoreApplication::translate("qm4::app::ProfilesDialog", "Not saved yet. %1").arg(Q(*problem)));
    return;
  }
  if (auto problem = session::SaveFocusRules(rulesPath_, rules)) {
    ShowRulesState(
        QCoreApplication::translate("qm4::app::ProfilesDialog", "The rules were not saved: %1").arg(Q(*problem)));
    return;
  }
  // savedRules_ is recorded after saving, so the watch's event for this save matches in
  // FollowRulesFile and is not taken as another program's change.
  savedRules_ = rules;
  ShowRulesState(QCoreApplication::translate("qm4::app::ProfilesDialog", "Rules saved."));
}

void ProfilesDialog::ShowRulesState(const QString& text) {
  rulesState_->setText(text);
}

}  // namespace qm4::app
