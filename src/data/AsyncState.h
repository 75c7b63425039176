#pragma once
// Progress records of multi-step work, and the base of tables and their rows.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DateTime.h"

namespace ib {

/// Base of tables, table rows and progress records. They are handled through
/// pointers, so an instance "tests true" exactly when it exists (a non-null
/// pointer), and equality is identity.
class Conditionable {
 public:
  virtual ~Conditionable() = default;
  bool operator==(const Conditionable& other) const { return this == &other; }
};

/// Progress of one piece of work: 0 to 1, finished at 1.
class AsyncState : public Conditionable {
 public:
  std::string desc;
  float process_ = 0;
  std::shared_ptr<void> mainObject_;
  DateTime startTime;
  DateTime endTime;

  virtual float process() const { return process_; }
  virtual void set_process(float value) { process_ = value; }
  virtual std::shared_ptr<void> mainObject() const { return mainObject_; }
  virtual void set_mainObject(std::shared_ptr<void> value) { mainObject_ = std::move(value); }
  virtual bool isFinish() { return process() >= 1; }
  virtual bool isSubFinish() { return false; }
  /// Progress 0, no main object, no description.
  virtual void Reset();
  virtual void SetFinish() { process_ = 1; }
};

/// Progress made of weighted parts; each part may have its own state.
class ComplexAysncState : public AsyncState {
 public:
  struct SubState {
    float ratio = 0;  ///< weight / sum of weights
    float weight = 0;
    std::shared_ptr<AsyncState> asyncState;
  };
  using Notify = std::function<void(const std::shared_ptr<AsyncState>&)>;

  std::vector<SubState> substateList;

  /// Appends a part; with `updateWeight` every ratio is recomputed.
  void AddSubstate(std::shared_ptr<AsyncState> asyncState, float weight, bool updateWeight);
  /// ratio = weight / sum of weights, for every part.
  void UpdateWeight();

  /// 1 once finished, else the ratio-weighted progress of the parts that have a state.
  float process() const override;
  /// Finished, or every part has a finished state (which then marks this finished).
  bool isFinish() override;
  /// The same over every part but the last, without marking.
  bool isSubFinish() override;
  /// Finishes this and every part.
  void SetFinish() override;
  /// Finishes part `index` (a part without a state gets the shared finished
  /// one) and passes its state to `notify`; nothing for an index out of range.
  void SubFinish(int index, const Notify& notify);
  /// Sets the progress of part `index` (making a state when it has none) and
  /// passes the state to `notify`; nothing for an index out of range.
  void SubProgress(int index, float progress, const Notify& notify);

  /// The state of part `index`; null out of range.
  std::shared_ptr<AsyncState> Get(int index) const;
  /// Replaces the state of part `index`; nothing out of range.
  void Set(int index, std::shared_ptr<AsyncState> state);

  /// A state that is always finished, shared by every part that was finished without one.
  static const std::shared_ptr<AsyncState>& finish_();

 private:
  bool AllFinished(size_t count) const;
};

}  // namespace ib
