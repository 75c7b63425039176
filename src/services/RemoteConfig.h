#pragma once
// Start-up conversations besides the switches: the A/B test request, the
// update check, and the analytics and attribution start. The phone SDKs are
// stand-ins here that log what they would be given.
#include <map>
#include <string>
#include <vector>

#include "platform/Engine.h"

namespace ib {

/// Asks the development endpoint for a forced A/B group when first enabled.
class TestABMono : public Component {
 public:
  /// The A/B test address: "abTestHost" (else the web API host) + "abTestPath" + "?device_id=...".
  static std::string GetUpdateURL();
  void RequestSwichtData();
  /// What an answer stores under "testABKey": the number after ":" when the
  /// text names "TestABType", else -1.
  static int ParseAnswer(const std::string& text, bool& accepted);
  void Start() override { RequestSwichtData(); }
};

/// The update check: a newer version on the server asks the host to offer it.
class UiUpdate : public Component {
 public:
  struct UpdateData {
    std::string ver, updateInfo, downLoadPath;
  };
  static std::string GetUpdateURL();
  void RequestSwichtData();
  /// Applies an answer text; false (logged) when it is not an update record.
  bool OnAnswer(const std::string& text);
  /// `ver` > `current`, both read as decimal numbers (dotted versions part by part).
  static bool IsNewer(const std::string& ver, const std::string& current);
  const UpdateData& updateData() const { return _updateData; }
  void Start() override { RequestSwichtData(); }

 private:
  UpdateData _updateData;
};

/// The analytics start-up and moments (a stand-in that logs).
class UMeng {
 public:
  static UMeng& Instance();
  void Init();
  bool CheckDone(const std::string& moment) const;
  void SetMomentDone(const std::string& moment);

 private:
  std::map<std::string, bool> _onceOptDict;
};

/// The attribution SDK's start when first enabled (a stand-in that logs).
class MyAppflyer : public Component {
 public:
  void Start() override;
};

}  // namespace ib
