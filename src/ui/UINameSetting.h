#pragma once
// The nickname screen: the shown name with its edit panel (typed or random
// name) and the avatar picker. Saved changes go to the rank service when a
// name is saved and when the screen is left.
#include <functional>
#include <string>

#include "platform/Engine.h"

namespace ib {

class Button;
class Image;
class InputField;
class Text;
class UIIconItem;

class UINameSetting : public Component {
 public:
  Ref<Button> returnBtn, editNameBtn, randomNameBtn, cancelBtn, okBtn;
  Ref<Text> nameText;
  Ref<Text> errorText;
  Ref<Image> headImage;
  Ref<GameObject> editPanel;
  Ref<InputField> inputField;
  /// The picker's scroll content and the item copied into it per avatar.
  Ref<GameObject> iconContent;
  Ref<UIIconItem> iconItem;
  /// Resource path of the name list (one name a line).
  std::string nameLibrary = "services/names";

  void Show(bool isShow);
  std::string RandomName() const;
  /// Saves a valid nickname typed into `inputf` and hides `obj`; otherwise calls `action`.
  void EditorTextForNickName(InputField* inputf, GameObject* obj, const std::function<void()>& action);
  /// Tells the rank service of a changed name or avatar.
  void TrySendUserInfo();
  /// The picker's choice: shown on the screen and stored.
  void SelectIcon(int index);

  void Awake() override;

  /// Shows a refused name's error text for 2.5 s; the in-level name panel uses it too.
  static void FlashErrorText(const Ref<Text>& errorText);

 private:
  void SetUp();
  void Leave();
  void ShowErrorText();
  std::string lastNickName;
  int lastHeadId = 0;
  bool setUp_ = false;
};

}  // namespace ib
