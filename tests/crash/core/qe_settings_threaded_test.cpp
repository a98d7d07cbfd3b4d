#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "crash/core/qe_settings.h"
#include "crash/core/settings_stream_builder.h"

namespace vt::crash {
namespace {

// Settings objects of one module on several threads: each writes its own setting and the
// shared AddFields list while the others read; every write lands.
TEST(QESettingsThreaded, ObjectsOfOneModuleShareTheirWrites) {
  const std::string stream = test::StreamBuilder().Text("MailSubj", "subject").End();
  SetSettingsResourceLookup([&](ModuleHandle m) -> std::optional<std::string> {
    if (m != 0) return std::nullopt;
    return stream;
  });
  {
    auto shared = std::make_shared<TIQESettings>(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([t, shared] {
        TIQESettings own(0);
        for (int i = 0; i < 200; ++i) {
          own.WriteIntProperty("Counter" + std::to_string(t), i);
          shared->AddFields()->SetContents(u"Field" + std::u16string(1, u'0' + t), u"x");
          EXPECT_EQ(own.MailSubj(), u"subject");
        }
      });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < 4; ++t)
      EXPECT_EQ(shared->ReadIntProperty("Counter" + std::to_string(t)), 199);
    EXPECT_EQ(shared->AddFields()->ItemCount(), 4);
  }
  SetSettingsResourceLookup(nullptr);
}

}  // namespace
}  // namespace vt::crash
