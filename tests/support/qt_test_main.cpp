// main() of the widget tests: a real QApplication (offscreen unless the
// environment names another platform) with the Qt platform services
// installed, as the editor has them, around the GoogleTest run. A test's
// FakePlatform or ScopedServices still replaces them for its lifetime.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/qt_services.h"

int main(int argc, char** argv) {
  // Widget tests never need a display, test discovery included.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  // The build lists the tests; a QApplication would only add its remarks
  // about the environment to the build's output.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  QApplication application(argc, argv);
  platform::UseQtServices();
  return RUN_ALL_TESTS();
}
