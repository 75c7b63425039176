// The desktop host's dialog: drawn above the game, closed by either button.
#include <gtest/gtest.h>

#include "platform/HostActivity.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "platform/UITestDriver.h"

namespace ib {
namespace {

// Opens dialogs through HostActivity and judges them by the texts and buttons the driver finds by
// path, the captured log lines, and the number of active root objects. Show runs frames after its
// request, and the tests run frames again after a press, so the checks see the dialog once it has
// been built or closed.
class HostDialog : public ::testing::Test {
 protected:
  void SetUp() override { Screen::SetSize(640, 1136); }
  void Show(const std::string& title, const std::string& message) {
    HostActivity::Current().IndirectShowDialog(title, message, "Update", "Cancel", "UpdateDialog");
    ui.Frames();
  }
  int Dialogs() {
    int n = 0;
    // Only roots active in the hierarchy count, so a dialog that is merely hidden is taken as
    // closed.
    for (auto& r : engine.roots())
      if (r->name == "HostDialog" && r->activeInHierarchy()) ++n;
    return n;
  }

  // Must stay declared before ui, which is built from it: members are constructed in order of
  // declaration.
  Engine engine;
  UITestDriver ui{engine};
};

TEST_F(HostDialog, ShowsItsTextsOnTopAndEitherButtonClosesItWithALogLine) {
  const std::string longMessage =
      "New levels, a calmer pencil and many small mends that make the whole game feel lighter in the hand";
  // Both rounds use the same engine, so the second also shows that a dialog opens again after one
  // was closed.
  for (auto [button, logged] : {std::pair{"Confirm", R"(host: dialog "UpdateDialog" confirmed)"},
                                {"Cancel", R"(host: dialog "UpdateDialog" cancelled)"}}) {
    SCOPED_TRACE(button);
    // Made before Show, or the request line would be missed, and anew in each round.
    LogCapture log;
    Show("Update 9.0", longMessage);
    // The expected text stops at the quote that opens the message, so how the message itself is
    // logged is left unchecked.
    EXPECT_TRUE(log.Has(LogLevel::Info, R"(host: IndirectShowDialog "Update 9.0", ")"));
    EXPECT_EQ(ui.TextOf("HostDialog/Page/Panel/Title"), "Update 9.0");
    EXPECT_EQ(ui.TextOf("Panel/Message"), longMessage);
    EXPECT_EQ(ui.TextOf("Panel/Confirm"), "Update");
    EXPECT_EQ(ui.TextOf("Panel/Cancel"), "Cancel");
    for (const char* part : {"Page", "Panel/Title", "Panel/Message", "Panel/Confirm", "Panel/Cancel"})
      EXPECT_TRUE(ui.IsVisible(part)) << part;
    auto* message = ui.Find("Panel/Message")->GetComponent<Text>();
    EXPECT_GT(message->LayoutIn(ui.Find("Panel/Message")->rect()->sizeDelta).lines.size(),
              1u);  // wrapped inside the panel

    EXPECT_TRUE(ui.Click(std::string("Panel/") + button));  // nothing lies on top of it
    ui.Frames();
    EXPECT_TRUE(log.Has(LogLevel::Info, logged)) << log.Text();
    EXPECT_EQ(Dialogs(), 0);
    EXPECT_EQ(ui.Find("Panel/Title"), nullptr);
  }
}

TEST_F(HostDialog, TakesPressesMeantForTheGameBelow) {
  int clicks = 0;
  GameObject* gameCanvas = GameObject::Create("Game");
  gameCanvas->AddComponent<Canvas>();
  GameObject* g = GameObject::Create("Below", gameCanvas);
  // As large as the screen set in SetUp.
  g->AddRect()->sizeDelta = {640, 1136};
  g->AddComponent<Image>();
  g->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  Show("Update 9.0", "New levels");
  EXPECT_FALSE(ui.Click("Game/Below"));
  EXPECT_EQ(clicks, 0);
  // The refused press must not close the dialog either.
  EXPECT_EQ(Dialogs(), 1);
}

TEST_F(HostDialog, ANewerDialogReplacesTheOpenOne) {
  Show("Update 8.0", "Old news");
  Show("Update 9.0", "New levels");
  EXPECT_EQ(Dialogs(), 1);
  EXPECT_EQ(ui.TextOf("Panel/Title"), "Update 9.0");
  EXPECT_EQ(ui.TextOf("Panel/Message"), "New levels");
  // Starts after both requests, so it holds only what closing logs.
  LogCapture log;
  EXPECT_TRUE(ui.Click("Panel/Cancel"));
  ui.Frames();
  EXPECT_EQ(Dialogs(), 0);
  EXPECT_EQ(log.Text().find("cancelled"), log.Text().rfind("cancelled"));  // one press, one line
}

}  // namespace
}  // namespace ib
