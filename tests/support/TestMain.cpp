#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "tests/support/ModuleState.h"

namespace {

// Puts the module's globals back after every test (the fixture is gone by then).
class ModuleStateReset : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { tstest::ResetModuleState(); }
};

}  // namespace

int main(int argc, char** argv) {
  // A crash or a failed load must end the process, not wait in a dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  ::testing::InitGoogleTest(&argc, argv);
  tstest::ResetModuleState();  // what module start-up does
  ::testing::UnitTest::GetInstance()->listeners().Append(new ModuleStateReset);
  return RUN_ALL_TESTS();
}
