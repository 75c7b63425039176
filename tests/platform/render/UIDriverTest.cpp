// A small screen written as a prefab file, driven by widget path through the
// test driver as a player would press it.
#include "UIFixture.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Prefab.h"
#include "platform/UITestDriver.h"

namespace ib::uitest {
namespace {

// A title screen as the game writes one: fields set in the file, buttons bound on creation.
struct TestLogoView : Component {
  // These references are filled from the prefab file, where each is written as a path such as
  // "UILogo/btnStart". The names must match the registration below.
  Ref<Button> btnStart;
  Ref<GameObject> startView;
  Ref<InputField> nameField;
  Ref<Text> txtName;
  int starts = 0;
  // Dereferences the references straight away, so they must be resolved before Awake runs. The
  // listeners exist because this code ran, not because the file asked for them.
  void Awake() override {
    btnStart->onClick.AddListener([this] {
      ++starts;
      // Hides the object this component sits on, and the clicked button with it, while the click
      // is still being handled.
      gameObject()->SetActive(false);
      startView->SetActive(true);
    });
    nameField->onEndEdit.AddListener([this](const std::string& s) { txtName->text = "Hi " + s; });
  }
};
// Ties the field names used in the JSON to the members, so that the prefab parser can set them. A
// field added to the struct needs a line here before a file can use it.
static RegisterComponent<TestLogoView> kReg("TestLogoView", [](auto& f) {
  f.Field("btnStart", &TestLogoView::btnStart);
  f.Field("startView", &TestLogoView::startView);
  f.Field("nameField", &TestLogoView::nameField);
  f.Field("txtName", &TestLogoView::txtName);
});

// Paths in the file start below the root, so they begin with "UILogo" or "UIStartView" and not
// with "UIRoot". The sizes are chosen for the tests: a grid of 140 cells with gaps of 20 in a view
// of 300 x 400, and an input field limited to 8 characters. The second screen starts inactive, so
// nothing in it can be reached before Start is clicked.
const char* kScreen = R"({
  "name": "UIRoot",
  "components": [{"type": "Canvas", "sortingOrder": 1}],
  "children": [
    {"name": "UILogo", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "TestLogoView", "btnStart": "UILogo/btnStart", "startView": "UIStartView",
                     "nameField": "UILogo/inputName", "txtName": "UILogo/txtName"}],
     "children": [
       {"name": "bg", "components": [{"type": "Image", "color": "#F4F1E8", "raycastTarget": false}]},
       {"name": "btnStart", "rect": {"anchoredPosition": [0, -200], "sizeDelta": [240, 90]},
        "components": [{"type": "Image", "color": "#4CAF50"},
                       {"type": "Button", "targetGraphic": "UILogo/btnStart",
                        "colors": {"pressedColor": [0.6, 0.6, 0.6], "fadeDuration": 0}}],
        "children": [{"name": "Text", "components": [{"type": "Text", "text": "Start", "fontSize": 40,
                                                      "alignment": "MiddleCenter", "raycastTarget": false}]}]},
       {"name": "inputName", "rect": {"anchoredPosition": [0, 0], "sizeDelta": [300, 60]},
        "components": [{"type": "Image"}, {"type": "InputField", "textComponent": "UILogo/inputName/Text",
                                            "characterLimit": 8}],
        "children": [{"name": "Text", "components": [{"type": "Text", "fontSize": 30}]}]},
       {"name": "txtName", "rect": {"anchoredPosition": [0, 200], "sizeDelta": [400, 60]},
        "components": [{"type": "Text", "text": "", "fontSize": 30}]}
     ]},
    {"name": "UIStartView", "active": false, "components": [{"type": "CanvasGroup", "alpha": 1}],
     "children": [
       {"name": "view", "rect": {"sizeDelta": [300, 400]},
        "components": [{"type": "Image"}, {"type": "RectMask2D"},
                       {"type": "ScrollRect", "content": "UIStartView/view/Content", "horizontal": false,
                        "movementType": "Clamped", "inertia": false}],
        "children": [{"name": "Content",
                      "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 0]},
                      "components": [{"type": "GridLayoutGroup", "cellSize": [140, 140], "spacing": [20, 20]},
                                     {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}],
                      "children": [{"name": "0", "components": [{"type": "Image"}]},
                                   {"name": "1", "components": [{"type": "Image"}]},
                                   {"name": "2", "components": [{"type": "Image"}]},
                                   {"name": "3", "components": [{"type": "Image"}]},
                                   {"name": "4", "components": [{"type": "Image"}]},
                                   {"name": "5", "components": [{"type": "Image"}]},
                                   {"name": "6", "components": [{"type": "Image"}]},
                                   {"name": "7", "components": [{"type": "Image"}]}]}]}
     ]}
  ]
})";

class UIDriverTest : public ::testing::Test {
 protected:
  // Input and screen size are static state, so they are set before the prefab is instantiated;
  // otherwise an earlier test could leave a finger down or another size behind.
  void SetUp() override {
    Input::Reset();
    Screen::SetSize(640, 1136);
    std::string err;
    prefab = Prefab::Parse(kScreen, "screens/test.prefab", err);
    // Fatal, because the next line would dereference a null prefab.
    ASSERT_TRUE(prefab) << err;
    root = prefab->Instantiate();
  }
  void TearDown() override { Input::Reset(); }
  Engine engine;
  std::shared_ptr<Prefab> prefab;
  GameObject* root = nullptr;
  // Built from the engine, so it must be declared after it.
  UITestDriver ui{engine};
};

// Looks at one screen before and after its Start button is clicked. A text counts as not visible
// when its component is disabled or its colour is fully transparent, even though its object stays
// active.
TEST_F(UIDriverTest, ClickingStartShowsTheNextScreen) {
  EXPECT_TRUE(ui.IsVisible("UILogo/btnStart"));
  EXPECT_FALSE(ui.IsVisible("UIStartView"));
  // The button has no text of its own: the driver returns that of its child. The next line also
  // shows that the last part of a path is enough to find a widget.
  EXPECT_EQ(ui.TextOf("UILogo/btnStart"), "Start");
  EXPECT_TRUE(ui.IsInteractable("btnStart"));
  Text* label = root->FindChild("UILogo/btnStart/Text")->GetComponent<Text>();
  label->SetEnabled(false);
  EXPECT_FALSE(ui.IsVisible("btnStart/Text"));
  label->SetEnabled(true);
  label->color.a = 0;
  EXPECT_FALSE(ui.IsVisible("btnStart/Text"));
  label->color.a = 1;
  // Fatal, since the checks that follow describe the screen after a click that worked. The click
  // runs the listener bound in Awake, which counts it and swaps the screens.
  ASSERT_TRUE(ui.Click("UILogo/btnStart"));
  EXPECT_EQ(root->FindChild("UILogo")->GetComponent<TestLogoView>()->starts, 1);
  EXPECT_FALSE(ui.IsVisible("UILogo"));
  EXPECT_TRUE(ui.IsVisible("UIStartView"));

  // The hidden screen's button is gone for the pointer and for the driver.
  LogCapture log;
  // The button still exists under the hidden screen, yet the click fails and the logged error
  // names the path that was asked for.
  EXPECT_FALSE(ui.Click("UILogo/btnStart"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "UILogo/btnStart"));
}

// The final argument ends the typing with Return. That ends the edit, which calls the onEndEdit
// listener with the text as already cut: the first 8 characters of "Alexandra Smith" are
// "Alexandr".
TEST_F(UIDriverTest, TypedNameEndsTheEditWithReturn) {
  ASSERT_TRUE(ui.Type("inputName", "Alexandra Smith", true));
  EXPECT_EQ(ui.TextOf("inputName"), "Alexandr");  // the field's limit of 8
  EXPECT_EQ(ui.TextOf("UILogo/txtName"), "Hi Alexandr");
  // Return also took the focus away, so the two backspaces have no field to act on.
  ui.Backspace(2);
  EXPECT_EQ(ui.TextOf("inputName"), "Alexandr");  // no longer focused
}

// The click comes first because the grid sits on the screen that starts inactive. The drag then
// moves the content further than it can go, to test the clamping as well.
TEST_F(UIDriverTest, DragScrollsTheGridAndMaskedTilesAreNotVisible) {
  ASSERT_TRUE(ui.Click("btnStart"));
  // Two 140 cells a row in 300, eight tiles: four rows.
  GameObject* content = ui.Find("UIStartView/view/Content");
  ASSERT_NE(content, nullptr);
  // The fitter sets this height from the grid: 560 for four rows plus 60 for three gaps, 620 in
  // all. Two cells and a gap fill the width exactly: 140 + 20 + 140 = 300.
  EXPECT_FLOAT_EQ(UILayout::LocalRect(content).height, 4 * 140 + 3 * 20);
  EXPECT_TRUE(ui.IsVisible("Content/0"));
  // Tile 7 is in the fourth row, 480 to 620 below the content's top, while the view shows the
  // first 400.
  EXPECT_FALSE(ui.IsVisible("Content/7"));  // below the view's mask
  // Asks for 300 but gets 220, as the content may not leave the view's lower edge. The view then
  // shows 220 to 620, which takes in tile 7 and leaves out tile 0 at 0 to 140.
  ASSERT_TRUE(ui.Drag("UIStartView/view", {0, 300}, 6));
  EXPECT_NEAR(content->rect()->anchoredPosition.y, 220, 0.01f);  // clamped: 620 - 400
  EXPECT_TRUE(ui.IsVisible("Content/7"));
  EXPECT_FALSE(ui.IsVisible("Content/0"));
}

// The popup's order of 10 puts it above the screen's canvas with 1. Its shade is half transparent,
// so the button can still be seen through it, but it takes the press all the same.
TEST_F(UIDriverTest, ClickReportsAWidgetCoveredByAnother) {
  GameObject* popup = GameObject::Create("Popup");
  popup->AddComponent<Canvas>()->sortingOrder = 10;
  GameObject* shade = GameObject::Create("shade", popup);
  shade->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
  LogCapture log;
  // The driver refuses and says why instead of clicking whatever is on top; the count of 0 below
  // confirms that the button's listener did not run.
  EXPECT_FALSE(ui.Click("UILogo/btnStart"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "covered"));
  EXPECT_EQ(root->FindChild("UILogo")->GetComponent<TestLogoView>()->starts, 0);
}

// Copies a button that was changed after loading. The copy takes over the current field values,
// including the interactable flag set here and the pressed colour from the file.
TEST_F(UIDriverTest, CopiesKeepAuthoredFieldsButNotListeners) {
  GameObject* btn = root->FindChild("UILogo/btnStart");
  Button* b = btn->GetComponent<Button>();
  b->SetInteractable(false);
  GameObject* copy = Instantiate(btn, btn->parent());
  Button* c = copy->GetComponent<Button>();
  EXPECT_FALSE(c->interactable());
  // The original's listener was added by the view's Awake. The view sits on the parent and is not
  // copied along, so nothing binds the new button.
  EXPECT_EQ(c->onClick.listenerCount(), 0);
  EXPECT_FLOAT_EQ(c->colors.pressedColor.r, 0.6f);
  // A reference to something inside the copied object points to its counterpart in the copy;
  // otherwise pressing the copy would tint the original.
  EXPECT_EQ(c->targetGraphic.get(), copy->GetComponent<Image>());
}

// The cases cover an unknown enum name, an unknown key inside a nested object, a list of the wrong
// length and an event given as if it were a field. Each must make the whole parse fail with a null
// prefab, and the message must name both the file and the part at fault.
TEST(UIPrefabErrors, BadWidgetFieldsNameTheFileObjectAndField) {
  struct Case {
    const char* json;
    const char* part;
  } cases[] = {
      {R"({"name": "s", "components": [{"type": "Text", "alignment": "Middle"}]})", "field 'alignment'"},
      {R"({"name": "s", "components": [{"type": "Button", "colors": {"pressed": [1, 1, 1]}}]})", "pressed"},
      {R"({"name": "s", "components": [{"type": "GridLayoutGroup", "padding": [1, 2]}]})", "field 'padding'"},
      {R"({"name": "s", "components": [{"type": "Slider", "onValueChanged": "x"}]})", "onValueChanged"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(Prefab::Parse(c.json, "screens/bad.prefab", err), nullptr);
    EXPECT_NE(err.find("screens/bad.prefab"), std::string::npos) << err;
    EXPECT_NE(err.find(c.part), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace ib::uitest
