// A test fixture whose tests run with the current folder set to a new
// empty one, for code that works on files in the current folder as the
// page's session does.
#ifndef VOLD_KRT_TESTS_IN_FOLDER_H_
#define VOLD_KRT_TESTS_IN_FOLDER_H_

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace vold::test {

class InFolder : public testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path);
  }
  void TearDown() override { std::filesystem::current_path(old_); }
  TempDir dir_;
  std::filesystem::path old_;
};

}  // namespace vold::test

#endif  // VOLD_KRT_TESTS_IN_FOLDER_H_
