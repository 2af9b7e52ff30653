// The application picker of the rules: the applications a rule can name (recently focused, as the agent saw them, and
// the installed ones with their names and icons), the dialog that chooses one ("Add Rule"), and the editor of the
// Application cell that completes typed names from the same list.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <vector>

#include "session/app_index.h"

class QDBusPendingCallWatcher;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSocketNotifier;
class QTimer;

namespace qm4::app {

class X11WindowPick;

// The applications a rule can name, shared by the picker and the rules table. The installed ones are read when
// loaded; the agent is asked for the recent ones without waiting, and changed() says when it answered.
class AppChoices : public QObject {
  Q_OBJECT

 public:
  explicit AppChoices(QObject* parent = nullptr);

  // Reads the desktop entries of this session and asks the running agent (if any) for the recent applications.
  void Load();
  // Tests: the lists as given, without reading files or asking the agent.
  void Set(std::vector<session::KnownApp> recent, std::vector<session::KnownApp> installed);

  // Recent first, then installed.
  const std::vector<session::KnownApp>& apps() const { return apps_; }
  const session::KnownApp* Find(const QString& id) const;
  // The name a person knows for id, or id itself.
  QString NameOf(const QString& id) const;
  QIcon IconOf(const session::KnownApp& app) const;
  QIcon IconOf(const QString& id) const;

 signals:
  void changed();

 private:
  void Combine();

  std::vector<session::KnownApp> recent_;
  std::vector<session::KnownApp> installed_;
  std::vector<session::KnownApp> apps_;
};

// "Add Rule"'s dialog: a list to choose from, a field to search or type an ID, and "Pick a Window".
class AppPickerDialog : public QDialog {
  Q_OBJECT

 public:
  AppPickerDialog(AppChoices& choices, QWidget* parent = nullptr);
  ~AppPickerDialog() override;

  // The chosen application's ID: the selected row's, or the text as typed.
  QString chosen() const;

  // How "Pick a Window" picks: by a click on X11 (the window system Qt runs on), else by the agent's focus source.
  enum class PickWay { x11Click, agentFocus };
  void SetPickWay(PickWay way) { pickWay_ = way; }

 private:
  void Fill();
  void OnPick();
  void OnPicked(const QString& app, const QString& instance);
  void OnPickFailed(const QString& text);
  void EndPick();
  void UpdateOk();

  AppChoices& choices_;
  PickWay pickWay_;
  QLineEdit* search_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* pick_ = nullptr;
  QLabel* pickState_ = nullptr;
  QPushButton* ok_ = nullptr;
  std::unique_ptr<X11WindowPick> x11Pick_;
  QSocketNotifier* x11Notifier_ = nullptr;
  QDBusPendingCallWatcher* agentPick_ = nullptr;
  QTimer* countdown_ = nullptr;
  int secondsLeft_ = 0;
};

// The Application cell of the rules table: shows the application's name and icon with its ID as tooltip, and edits
// the ID in a field that completes names and IDs from the choices. The ID is the item's Qt::UserRole.
class AppCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  AppCellDelegate(AppChoices& choices, QObject* parent);
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  AppChoices& choices_;
};

// Puts the application id into a cell as the delegate does: ID, name, icon and tooltip.
void SetAppCell(QAbstractItemModel* model, const QModelIndex& index, const QString& id, const AppChoices& choices);

}  // namespace qm4::app
