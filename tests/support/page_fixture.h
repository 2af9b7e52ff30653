// Fixture for the tests of one page: both settings copies at their defaults, the "APPLY" hook recorded, the page.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <optional>

#include "config/mouse_config.h"

namespace qm4::testing {

template <typename Page>
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConfigState();
    LoadDefaultConfig(g_config);
    LoadDefaultConfig(g_appliedConfig);
    SetApplyStateHook([this](bool enable) {
      apply_ = enable;
      ++applyCalls_;
    });
    page_ = std::make_unique<Page>();
  }
  void TearDown() override {
    page_.reset();
    ResetConfigState();
  }

  template <typename T>
  T* Find(const char* name) const {
    auto* widget = page_->template findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // The last state UpdateApplyState asked for, and how often it was asked.
  std::optional<bool> apply_;
  int applyCalls_ = 0;
  std::unique_ptr<Page> page_;
};

}  // namespace qm4::testing
