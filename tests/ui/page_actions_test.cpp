// Every page's check boxes and lists react alike to the mouse, the keyboard and accessible actions, and a load is
// never an edit.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QTest>
#include <functional>
#include <memory>

#include "config/mouse_config.h"
#include "support/fake_page_host.h"
#include "ui/pages/advanced_sensor_page.h"
#include "ui/pages/basic_page.h"
#include "ui/pages/button_mapping_page.h"
#include "ui/pages/buttons_page.h"

namespace qm4::ui {
namespace {

// The trace in LoadingIsNeverAnEdit prints a page kind as its integer, so 0 to 3 there mean basic,
// advanced, buttons and mapping in this order.
enum class PageKind { kBasic, kAdvanced, kButtons, kMapping };

// One page as the window holds it, behind the one operation the tests need.
struct AnyPage {
  // The widget owns the page, and load calls through a raw pointer into it, so load is only usable
  // while this same AnyPage still holds the widget.
  std::unique_ptr<QWidget> widget;
  std::function<void()> load;

  // A missing child records a non-fatal failure naming the id and still returns null, so a caller
  // that dereferences the result must assert on it first.
  template <typename T>
  T* Find(const char* name) const {
    auto* found = widget->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
};

template <typename Page>
AnyPage Make() {
  // The raw pointer is taken before the unique_ptr moves into the result; a move leaves the
  // pointee where it is, so the captured pointer stays valid.
  auto page = std::make_unique<Page>();
  Page* raw = page.get();
  return {std::move(page), [raw] { raw->LoadFromConfig(); }};
}

AnyPage MakePage(PageKind kind) {
  switch (kind) {
    case PageKind::kBasic:
      return Make<CSensorDlg>();
    case PageKind::kAdvanced:
      return Make<CSupportDlg>();
    case PageKind::kButtons:
      return Make<CDlgDeb>();
    case PageKind::kMapping:
      return Make<CMouseSet>();
  }
  // Only reached for a value outside the enum; it gives an empty AnyPage with a null widget and no
  // load.
  return {};
}

// How a user changes a control.
enum class Way { kMouse, kSpaceKey, kAccessibleToggle };

const char* WayName(Way way) {
  switch (way) {
    case Way::kMouse:
      return "mouse";
    case Way::kSpaceKey:
      return "space";
    case Way::kAccessibleToggle:
      return "accessible toggle";
  }
  return "?";
}

// Each way should flip the box exactly once, so calling Toggle twice with the same way restores
// the state.
void Toggle(QCheckBox* box, Way way) {
  switch (way) {
    case Way::kMouse:
      QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
      break;
    case Way::kSpaceKey:
      QTest::keyClick(box, Qt::Key_Space);
      break;
    case Way::kAccessibleToggle: {
      // What a screen reader's Toggle reaches through the accessibility bridge.
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
      // An ASSERT here returns from Toggle only, not from the test; the expectations that follow
      // the call then fail instead.
      ASSERT_NE(iface, nullptr);
      ASSERT_NE(iface->actionInterface(), nullptr);
      ASSERT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
      iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
      break;
    }
  }
}

class PageActionsTest : public ::testing::Test {
 protected:
  // Both configs start from the same defaults, so nothing differs until a control writes. The hook
  // keeps the last flag it was given and counts its calls.
  void SetUp() override {
    ResetConfigState();
    LoadDefaultConfig(g_config);
    LoadDefaultConfig(g_appliedConfig);
    SetApplyStateHook([this](bool enable) {
      apply = enable;
      ++applyCalls;
    });
  }
  void TearDown() override { ResetConfigState(); }

  testing::FakePageHost host;
  // Tests reset this before acting, so after an action it holds only what that action passed to
  // the hook.
  bool apply = false;
  int applyCalls = 0;
};

// One check box, the field of g_config it edits (as the page shows it after loading the defaults), and whether the
// change is one that "APPLY" writes.
struct CheckCase {
  PageKind page;
  const char* id;
  const char* name;
  // The value is read as an int so that any change shows as inequality. For the slamclick case it
  // is the masked bit, which is either zero or the bit itself.
  std::function<int()> field;
  // Besides the field: what else the change must do on the page, such as unlocking controls.
  std::function<bool(const AnyPage&)> effect;
};

// The same id can appear on different pages, such as "1064" on the basic and buttons pages,
// because each lookup searches only its own page's widget.
const CheckCase kCheckCases[] = {
    {PageKind::kBasic, "1064", "Angle Snapping", [] { return int{g_config.angleSnapping}; }, {}},
    {PageKind::kBasic, "1066", "Disable LED on Lift-Off", [] { return int{g_config.liftOffLed}; }, {}},
    {PageKind::kAdvanced, "1028", "Motion Sync", [] { return int{g_config.motionSync}; }, {}},
    {PageKind::kAdvanced, "1032", "Force max Sensor fps", [] { return int{g_config.forceMaxFps}; }, {}},
    {PageKind::kButtons, "1029", "Slamclick Filter", [] { return g_config.filterFlags & kSlamclickFilterBit; }, {}},
    {PageKind::kButtons, "1064", "I understand...", [] { return int{g_config.multiclickAck}; },
     [](const AnyPage& page) { return page.Find<QSlider>("1066")->isEnabled(); }},
    {PageKind::kMapping, "1028", "Left-handed Mode", [] { return int{g_config.button[1].code}; }, {}},
};

TEST_F(PageActionsTest, EveryWayOfTogglingACheckBoxIsAnEdit) {
  for (const CheckCase& c : kCheckCases) {
    for (const Way way : {Way::kMouse, Way::kSpaceKey, Way::kAccessibleToggle}) {
      SCOPED_TRACE(::testing::Message() << c.name << " by " << WayName(way));
      LoadDefaultConfig(g_config);
      LoadDefaultConfig(g_appliedConfig);
      AnyPage page = MakePage(c.page);
      page.load();
      page.widget->show();
      auto* box = page.Find<QCheckBox>(c.id);
      ASSERT_NE(box, nullptr);
      const bool checkedBefore = box->isChecked();
      // Both values are recorded after the load, so the test compares against what the page showed
      // and needs no default values of its own.
      const int before = c.field();
      apply = false;

      Toggle(box, way);

      EXPECT_NE(box->isChecked(), checkedBefore);
      EXPECT_NE(c.field(), before);
      // Before the toggle the configs were equal, so the first toggle must turn apply on exactly
      // when it made them differ.
      EXPECT_EQ(apply, ConfigsDiffer());
      if (c.effect) {
        EXPECT_TRUE(c.effect(page));
      }

      // And back again, the same way: the page follows the box both ways.
      Toggle(box, way);
      EXPECT_EQ(box->isChecked(), checkedBefore);
      EXPECT_EQ(c.field(), before);
      // Toggling back returns the field to its default, which equals the applied config, so the
      // hook must now report no difference.
      EXPECT_FALSE(apply);
      if (c.effect) {
        EXPECT_FALSE(c.effect(page));
      }
    }
  }
}

TEST_F(PageActionsTest, XySettingsTickedByAnAccessibleActionSeparatesTheAxes) {
  AnyPage page = MakePage(PageKind::kBasic);
  page.load();
  auto* xy = page.Find<QCheckBox>("1063");
  Toggle(xy, Way::kAccessibleToggle);
  ASSERT_TRUE(xy->isChecked());
  auto* xSlider = page.Find<QSlider>("1029");
  auto* ySlider = page.Find<QSlider>("1037");
  const int y = ySlider->value();
  // With the axes separated, moving X by 100 must leave the Y slider where it was.
  xSlider->setValue(xSlider->value() + 100);
  EXPECT_EQ(ySlider->value(), y);

  // Unticked the same way, X wins again.
  Toggle(xy, Way::kAccessibleToggle);
  EXPECT_FALSE(xy->isChecked());
  // Unticking copies X onto Y, both in the sliders and in the first CPI entry of g_config.
  EXPECT_EQ(ySlider->value(), xSlider->value());
  EXPECT_EQ(g_config.cpi[0].y, g_config.cpi[0].x);
}

// One drop-down list and the field of g_config it edits.
struct ListCase {
  PageKind page;
  const char* id;
  const char* name;
  std::function<int()> field;
};

// The two tuning lists both read sensorTuning, so each list's edit shows up in that one shared
// field.
const ListCase kListCases[] = {
    {PageKind::kBasic, "1085", "Polling Rate", [] { return int{g_config.pollingDivisor}; }},
    {PageKind::kBasic, "1024", "LOD", [] { return int{g_config.liftOffDistance}; }},
    {PageKind::kBasic, "1019", "CPI Levels", [] { return int{g_config.cpiLevelCount}; }},
    {PageKind::kAdvanced, "1082", "CPI Downshift Tuning", [] { return int{g_config.sensorTuning}; }},
    {PageKind::kAdvanced, "1084", "Smoothing Tuning", [] { return int{g_config.sensorTuning}; }},
    {PageKind::kButtons, "1062", "Left Button SPDT", [] { return int{g_config.button[0].filter}; }},
};

TEST_F(PageActionsTest, ASelectionMadeWithoutAnActivationIsAnEdit) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.name);
    LoadDefaultConfig(g_config);
    LoadDefaultConfig(g_appliedConfig);
    // Setting the flag in both configs keeps them equal before the selection, so apply afterwards
    // can only come from the list.
    g_config.multiclickAck = g_appliedConfig.multiclickAck = 1;
    AnyPage page = MakePage(c.page);
    page.load();
    auto* list = page.Find<QComboBox>(c.id);
    ASSERT_NE(list, nullptr);
    const int before = c.field();
    apply = false;
    // An accessible selection (or a step through the list) sets the current item; no activation follows.
    list->setCurrentIndex(list->currentIndex() == 0 ? 1 : 0);
    EXPECT_NE(c.field(), before);
    EXPECT_TRUE(apply);
  }
}

TEST_F(PageActionsTest, LoadingIsNeverAnEdit) {
  struct Case {
    const char* what;
    std::function<void(MouseConfig&)> change;
  };
  const Case cases[] = {
      {"check boxes",
       [](MouseConfig& c) {
         c.angleSnapping ^= 1;
         c.liftOffLed ^= 1;
         c.motionSync ^= 1;
         c.forceMaxFps ^= 1;
         c.filterFlags ^= kSlamclickFilterBit;
         c.multiclickAck ^= 1;
         c.cpi[0].flag = 1;
         // The flag is set and Y is put 50 above X, so the loaded state has separated axes that a
         // load could collapse.
         c.cpi[0].y = static_cast<std::uint16_t>(c.cpi[0].x + 50);
         // Swapping the first two buttons changes button[1].code, which is the field the mapping
         // page's check box edits.
         std::swap(c.button[0], c.button[1]);
       }},
      {"lists",
       [](MouseConfig& c) {
         c.pollingDivisor = 1;
         c.liftOffDistance = 2;
         c.cpiLevelCount = 2;
         c.sensorTuning = 0x07;
         c.button[0].filter = 0xF1;
       }},
  };
  for (const Case& c : cases) {
    for (const PageKind kind : {PageKind::kBasic, PageKind::kAdvanced, PageKind::kButtons, PageKind::kMapping}) {
      SCOPED_TRACE(::testing::Message() << c.what << " on page " << static_cast<int>(kind));
      LoadDefaultConfig(g_config);
      AnyPage page = MakePage(kind);
      page.load();
      c.change(g_config);
      // Copying the changed config into the applied one makes them equal, so any write during the
      // second load shows up through ConfigsDiffer.
      g_appliedConfig = g_config;
      const MouseConfig loaded = g_config;
      apply = false;
      applyCalls = 0;

      // This is the second load, into a page that already shows the defaults; every control
      // therefore moves, and none of those moves may count as an edit.
      page.load();

      EXPECT_FALSE(ConfigsDiffer());
      EXPECT_EQ(applyCalls, 0);
      EXPECT_FALSE(apply);
      // Only a sample of fields is compared directly; the rest are covered by ConfigsDiffer, since
      // the applied config equals the loaded one.
      EXPECT_EQ(g_config.angleSnapping, loaded.angleSnapping);
      EXPECT_EQ(g_config.pollingDivisor, loaded.pollingDivisor);
      EXPECT_EQ(g_config.sensorTuning, loaded.sensorTuning);
      EXPECT_EQ(g_config.button[1].code, loaded.button[1].code);
    }
  }
}

}  // namespace
}  // namespace qm4::ui
